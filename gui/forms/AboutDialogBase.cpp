/*
 * Builds the About box form: a two-page notebook above a centred Ok button. The About page puts
 * the logo beside a column of centred text lines. Its web and social link rows are added only when
 * their address constants are non-empty. The Credits page is a three-column grid filled from the
 * fixed credit table. The notice and version lines are created with empty text.
 */
#include "gui/forms/AboutDialogBase.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "core/AppConstants.h"
#include "gui/Bitmaps.h"

namespace {

// What the program is built with and shows, with its licence and, where
// there is one, its web address.
struct Credit {
    // Shown in the first column of the Credits grid.
    const char* work;
    const char* licence;
    // Null where the work has no link; the grid then gets an empty cell in its third column.
    const char* address;
};

// Each entry becomes one grid row of three cells, in this order.
const Credit kCredits[] = {
    {"wxWidgets (with GTK)", "wxWindows Library Licence", "https://www.wxwidgets.org/"},
    {"Boost", "Boost Software License 1.0", "https://www.boost.org/"},
    {"zlib", "zlib licence", "https://zlib.net/"},
    {"Minizip", "zlib licence", nullptr},
    {"Expat", "MIT licence", "https://libexpat.github.io/"},
    {"Tango icon theme (pictures)", "Public domain", "http://tango.freedesktop.org/"},
    {"Program icon", "Quorvel's own", nullptr},
};

// Starts from the platform's default GUI font, so the face follows the system, and overrides only
// its size and weight.
wxFont GuiFont(int pointSize, wxFontWeight weight)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(pointSize);
    font.SetWeight(weight);
    return font;
}

// The label font uses this size, so labels match the platform's normal text while the name and
// slogan use fixed sizes.
int NormalPointSize()
{
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
}

// A line of the About page, centred between two stretch spacers.
void AddCentred(wxSizer* column, std::initializer_list<wxWindow*> items)
{
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacers on both sides share the free width equally, which centres the items
    // between them.
    line->Add(0, 0, 1, wxEXPAND, 5);
    for (wxWindow* item : items)
        line->Add(item, 0, wxALL, 5);
    line->Add(0, 0, 1, wxEXPAND, 5);
    // The line is expanded to the column's width, so the spacers have room to centre in.
    column->Add(line, 0, wxEXPAND, 5);
}

wxHyperlinkCtrl* NewLink(wxWindow* parent, const wxString& address)
{
    // The address is both the shown label and the link target.
    auto* link = new wxHyperlinkCtrl(parent, wxID_ANY, address, address);
    link->SetToolTip(address);
    return link;
}

}  // namespace

AboutDialogBase::AboutDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_notebook = new wxNotebook(this, wxID_ANY);
    // The panels exist only after these calls, so they must come before AddPage.
    BuildAboutPage();
    BuildCreditsPage();
    // The true argument makes the About page the one shown on opening.
    m_notebook->AddPage(m_aboutPanel, "About", true);
    m_notebook->AddPage(m_creditsPanel, "Credits", false);
    dialogSizer->Add(m_notebook, 1, wxEXPAND | wxALL, 5);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    m_okButton = new wxButton(this, wxID_ANY, "Ok");
    // Being the default button, Ok is pressed by Enter.
    m_okButton->SetDefault();
    buttonRow->Add(m_okButton, 0, 0, 5);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    dialogSizer->Add(buttonRow, 0, wxEXPAND, 5);

    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    // The destructor disconnects this same handler with identical arguments.
    m_okButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(AboutDialogBase::OnOk), nullptr, this);
}

AboutDialogBase::~AboutDialogBase()
{
    m_okButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(AboutDialogBase::OnOk), nullptr, this);
}

void AboutDialogBase::BuildAboutPage()
{
    m_aboutPanel = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_aboutPanel->SetFont(GuiFont(NormalPointSize(), wxFONTWEIGHT_BOLD));
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    // The empty-label static box acts as a frame; the controls below are created with the box as
    // their parent.
    auto* boxSizer = new wxStaticBoxSizer(new wxStaticBox(m_aboutPanel, wxID_ANY, wxString()), wxVERTICAL);
    wxStaticBox* box = boxSizer->GetStaticBox();

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_logoBitmap = new wxStaticBitmap(box, wxID_ANY, LoadResourcePicture("128x128/Logo.bmp"), wxDefaultPosition,
                                      wxDefaultSize, wxBORDER_STATIC);
    row->Add(m_logoBitmap, 0, wxALL, 5);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // One 10-point normal font is shared by the slogan, notice and version lines.
    const wxFont text = GuiFont(10, wxFONTWEIGHT_NORMAL);
    m_nameText = new wxStaticText(box, wxID_ANY, "Quorvel");
    m_nameText->SetFont(GuiFont(15, wxFONTWEIGHT_BOLD));
    AddCentred(column, {m_nameText});
    m_sloganText = new wxStaticText(box, wxID_ANY, "Your folders, kept safe in zip archives.");
    m_sloganText->SetFont(text);
    m_sloganText->SetForegroundColour(wxColour(128, 64, 64));
    AddCentred(column, {m_sloganText});
    m_legalText = new wxStaticText(box, wxID_ANY, wxString());
    m_legalText->SetFont(text);
    AddCentred(column, {m_legalText});
    m_versionText = new wxStaticText(box, wxID_ANY, wxString());
    m_versionText->SetFont(text);
    AddCentred(column, {m_versionText});

    const wxFont linkLabel = GuiFont(NormalPointSize(), wxFONTWEIGHT_NORMAL);
    // A link row only where this build has an address for it.
    if (!AppConstants::HomePageUrl.empty()) {
        m_webLabel = new wxStaticText(box, wxID_ANY, "Web:");
        m_webLabel->SetFont(linkLabel);
        m_homePageLink = NewLink(box, AppConstants::HomePageUrl);
        m_homePageLink->SetFont(linkLabel);
        AddCentred(column, {m_webLabel, m_homePageLink});
    }
    if (!AppConstants::SocialPageUrl.empty()) {
        m_likeLabel = new wxStaticText(box, wxID_ANY, "Like Quorvel?");
        m_likeLabel->SetFont(linkLabel);
        m_socialLink = NewLink(box, AppConstants::SocialPageUrl);
        AddCentred(column, {m_likeLabel, m_socialLink});
    }
    row->Add(column, 1, wxEXPAND | wxALL, 5);

    boxSizer->Add(row, 1, wxEXPAND, 5);
    pageSizer->Add(boxSizer, 1, wxEXPAND | wxALL, 0);
    m_aboutPanel->SetSizer(pageSizer);
    m_aboutPanel->Layout();
    // Fit sizes the panel to its sizer's minimum, so the notebook sees the page's real size.
    pageSizer->Fit(m_aboutPanel);
}

void AboutDialogBase::BuildCreditsPage()
{
    m_creditsPanel = new wxPanel(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);
    auto* boxSizer = new wxStaticBoxSizer(new wxStaticBox(m_creditsPanel, wxID_ANY, wxString()), wxVERTICAL);
    wxStaticBox* box = boxSizer->GetStaticBox();

    // The arguments give three columns, a vertical gap of 2 and a horizontal gap of 10.
    auto* grid = new wxFlexGridSizer(3, 2, 10);
    // Column index 2, the links, takes any extra width.
    grid->AddGrowableCol(2, 1);
    const auto addText = [&](const wxString& label) {
        grid->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    };
    // Every entry adds exactly three cells; leaving out the empty cell for a missing address would
    // shift every later entry by one column.
    for (const Credit& credit : kCredits) {
        addText(credit.work);
        addText(credit.licence);
        if (credit.address) {
            m_creditLinks.push_back(NewLink(box, credit.address));
            grid->Add(m_creditLinks.back(), 0, wxALIGN_CENTER_VERTICAL);
        } else {
            grid->Add(0, 0);
        }
    }
    // The developer row closes the grid, again with an empty third cell.
    addText("Developer:");
    addText("The Quorvel developers");
    grid->Add(0, 0);

    boxSizer->Add(grid, 0, wxEXPAND | wxALL, 5);
    pageSizer->Add(boxSizer, 0, wxEXPAND | wxALL, 10);
    m_creditsPanel->SetSizer(pageSizer);
    m_creditsPanel->Layout();
    pageSizer->Fit(m_creditsPanel);
}
