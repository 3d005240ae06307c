/*
 * Builds the settings form: a listbook of three scrolled pages (General, Interface, Logging), a
 * centred row of Save, Cancel and Reset, and sizing that lets every page's controls fit. Small
 * helpers make notes, labelled groups, check boxes, folder pickers and number boxes with one
 * border and look, and two local lambdas repeat a group layout within a page. The constructor
 * builds the pages, sets the client size, grows the dialog where a page needs more room, records
 * the least size for the show handler and connects events last. Connections walks one table both
 * to connect and to disconnect, so the two cannot disagree.
 */
#include "gui/forms/SettingsDialogBase.h"

#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "gui/ExactFolderPickerCtrl.h"
#include "gui/ShownClientSize.h"
#include "gui/forms/ListbookPages.h"

namespace {

// Every border in this form uses it, so changing it respaces all pages and the button row.
constexpr int kBorder = 5;

// An explanatory text: no wrapping, in the forms' note colour.
wxStaticText* Note(wxWindow* parent, const wxString& text)
{
    auto* note = new wxStaticText(parent, wxID_ANY, text);
    note->Wrap(-1);
    note->SetForegroundColour(wxColour(128, 64, 64));
    return note;
}

// A labelled group of the page, its controls below each other.
wxStaticBoxSizer* Group(wxWindow* page, const wxString& label)
{
    return new wxStaticBoxSizer(new wxStaticBox(page, wxID_ANY, label), wxVERTICAL);
}

// The check box's parent is the group's static box, but the sizer may be a row or column placed
// inside that group, as with the prompt rows. Passing the group twice stacks the box under the
// group's earlier items.
wxCheckBox* Check(wxStaticBoxSizer* group, wxSizer* row, const wxString& label)
{
    auto* check = new wxCheckBox(group->GetStaticBox(), wxID_ANY, label);
    row->Add(check, 0, wxALL, kBorder);
    return check;
}

wxDirPickerCtrl* FolderPicker(wxWindow* parent)
{
    // Returned as wxDirPickerCtrl, so the members keep the base type. The flags show a text field
    // beside the button, select only existing folders and use a small button.
    return new ExactFolderPickerCtrl(parent, "Select a folder",
                                     wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST | wxDIRP_SMALL);
}

// 70 pixels wide, or as wide as the toolkit needs for the number and its
// buttons where that is more (GTK puts both buttons beside the number).
wxSpinCtrl* DaysOrMegabytes(wxWindow* parent, int maximum)
{
    // The range is 0 to maximum, starting at 0.
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(70, -1), wxSP_ARROW_KEYS,
                                0, maximum, 0);
    // For example, a best width of 110 gives 110 and one of 60 gives 70; height -1 keeps the
    // default.
    spin->SetInitialSize(wxSize(wxMax(70, spin->GetBestSize().GetWidth()), -1));
    return spin;
}

}  // namespace

SettingsDialogBase::SettingsDialogBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                       const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    m_listbook = new wxListbook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    // Assign hands ownership of the image list to the listbook; the last argument is only an
    // initial capacity.
    m_listbook->AssignImageList(new wxImageList(48, 48, true, 1));

    // Pages enter the listbook in this order. General is first and is the only page that passes
    // true for its selection flag.
    BuildGeneralPage();
    BuildInterfacePage();
    BuildLoggingPage();
    dialogSizer->Add(m_listbook, 1, wxEXPAND | wxALL, kBorder);

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(0, 0, 1, wxEXPAND, kBorder);
    // These buttons take wxID_ANY, not stock ids, so wxDialog gives their clicks no built-in
    // handling; only the connected handlers act on them.
    m_saveButton = new wxButton(this, wxID_ANY, "Save");
    buttonRow->Add(m_saveButton, 0, wxALL, kBorder);
    m_cancelButton = new wxButton(this, wxID_ANY, "Cancel");
    buttonRow->Add(m_cancelButton, 0, wxALL, kBorder);
    m_resetButton = new wxButton(this, wxID_ANY, "Reset");
    buttonRow->Add(m_resetButton, 0, wxALL, kBorder);
    buttonRow->Add(0, 0, 1, wxEXPAND, kBorder);
    dialogSizer->Add(buttonRow, 0, wxEXPAND, kBorder);

    SetSizer(dialogSizer);
    // The form's size is its client area's, whatever the toolkit takes the
    // window manager's decorations for.
    SetClientSize(size);
    // Needs the sizer and the asked-for client size in place, since it measures each page against
    // the room they give.
    GrowToShowEveryControl();
    Layout();
    MakeRoomForEveryPage(this, m_listbook);
    // Comes after GrowToShowEveryControl, so the least size it records is the grown one.
    KeepSizesWhenShown();
    Centre(wxBOTH);
    // Last, because the table it walks reads the page and button pointers built above.
    Connections(true);
}

SettingsDialogBase::~SettingsDialogBase()
{
    // Walks the same table as at construction, while every source window still exists.
    Connections(false);
}

// The size asked for holds the pages where the toolkit draws small
// controls; where it cannot, the dialog and its least size grow until every
// page shows all of its controls without scrolling, as far as the screen
// lets them.
void SettingsDialogBase::GrowToShowEveryControl()
{
    // Lays out first, so each page's size is its share of the current client area.
    Layout();
    wxSize missing(0, 0);
    for (const wxScrolledWindow* page : {m_generalPage, m_interfacePage, m_loggingPage}) {
        const wxSize needed = page->GetSizer()->GetMinSize();
        const wxSize room = page->GetSize();
        // A page with room to spare gives negative differences, which IncTo never takes over the
        // starting zero, and each axis keeps the largest shortfall. For example, needing 420 by
        // 300 in 400 by 330 gives 20 by 0.
        missing.IncTo(wxSize(needed.GetWidth() - room.GetWidth(), needed.GetHeight() - room.GetHeight()));
    }
    // Nothing to grow when every page fits on both axes; the least size is then left unset.
    if (missing == wxSize(0, 0))
        return;
    wxSize least = GetClientSize() + missing;
    // For example, a 640 by 460 client area short by 20 by 0 becomes 660 by 460. It is then cut to
    // the display's work area on any axis where that is smaller.
    least.DecTo(wxDisplay(this).GetClientArea().GetSize());
    // The least size keeps the user from shrinking the dialog below what the pages need.
    SetMinClientSize(least);
    SetClientSize(least);
}

// Until the window manager tells the size of its decorations, which it does
// only once the first window of a kind is on the screen, the toolkit takes
// them for none; once told, it takes them out of the client area, and out of
// the least size too. Both are given back as the dialog is shown, the least
// size first (the handler bound last runs first), so that a resize the
// toolkit had asked for before cannot take the room of the pages again.
void SettingsDialogBase::KeepSizesWhenShown()
{
    KeepClientSizeWhenShown(*this);
    // Read after growing. It stays wxDefaultSize where no least size was set, as when
    // GrowToShowEveryControl returned early, and the handler then leaves the least size alone.
    const wxSize least = GetMinClientSize();
    Bind(wxEVT_SHOW, [this, least](wxShowEvent& event) {
        // Skips so that the show handler bound by KeepClientSizeWhenShown still runs after this
        // one.
        event.Skip();
        // Acts only on showing; hiding the dialog leaves the sizes alone.
        if (event.IsShown() && least != wxDefaultSize)
            SetMinClientSize(least);
    });
}

wxScrolledWindow* SettingsDialogBase::NewPage(long style)
{
    auto* page = new wxScrolledWindow(m_listbook, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
    // Scroll units are 5 pixels on both axes; a zero rate would leave the page unable to scroll.
    page->SetScrollRate(5, 5);
    return page;
}

void SettingsDialogBase::AddPage(wxScrolledWindow* page, wxSizer* sizer, const wxString& label, bool selected,
                                 const wxString& pictureName)
{
    // The page takes ownership of the sizer, and Fit then sizes the page to the sizer's least size
    // before the listbook gets it.
    page->SetSizer(sizer);
    page->Layout();
    sizer->Fit(page);
    AddPageWithPicture(m_listbook, page, label, selected, pictureName);
}

void SettingsDialogBase::BuildGeneralPage()
{
    m_generalPage = NewPage(wxHSCROLL | wxVSCROLL);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* integration = Group(m_generalPage, "Integration");
    wxWindow* integrationBox = integration->GetStaticBox();
    m_autoStartNote = Note(integrationBox, "Set Quorvel to start up when the desktop session starts.");
    integration->Add(m_autoStartNote, 0, wxALL, kBorder);
    // Passing the group itself as the row puts the check box under the note above it.
    m_autoStartMinimizedCheck = Check(integration, integration, "Start Quorvel when the desktop session starts.");
    m_explorerNote = Note(integrationBox,
                          "Integrate Quorvel with the file manager for instant backup creation and snapshot restore.");
    integration->Add(m_explorerNote, 0, wxALL, kBorder);
    m_integrateIntoExplorerCheck =
        Check(integration, integration, "Integrate Quorvel with the file manager (right-click actions).");
    pageSizer->Add(integration, 0, wxEXPAND | wxALL, kBorder);

    // A note above a folder picker that widens with the page, the picker in
    // line with the note; the two groups stretch differently.
    const auto folderGroup = [&](const wxString& label, const wxString& note, wxStaticText*& noteText,
                                 wxDirPickerCtrl*& picker, int rowProportion, int groupProportion) {
        auto* group = Group(m_generalPage, label);
        noteText = Note(group->GetStaticBox(), note);
        group->Add(noteText, 0, wxALL, kBorder);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        picker = FolderPicker(group->GetStaticBox());
        row->Add(picker, 1, wxEXPAND | wxALL, kBorder);
        group->Add(row, rowProportion, wxEXPAND, kBorder);
        pageSizer->Add(group, groupProportion, wxEXPAND | wxALL, kBorder);
    };
    // Temporary Files gets row proportion 1 and group proportion 0, and Logs the reverse, so spare
    // page height goes to the Logs group.
    folderGroup("Temporary Files", "Quorvel stores temporary files here:", m_tempFolderNote, m_tempFolderPicker, 1,
                0);
    folderGroup("Logs", "Quorvel stores logs files here:", m_logsFolderNote, m_logsFolderPicker, 0, 1);

    auto* prompts = Group(m_generalPage, "Prompts");
    // Two check boxes side by side in each row. The second row has proportion 1, and the group
    // itself takes spare page height.
    auto* backupPrompts = new wxBoxSizer(wxHORIZONTAL);
    m_askBackupCreateCheck = Check(prompts, backupPrompts, "Prompt before creating a backup");
    m_askBackupRestoreCheck = Check(prompts, backupPrompts, "Prompt before restoring a backup");
    prompts->Add(backupPrompts, 0, wxEXPAND, kBorder);
    auto* deletePrompts = new wxBoxSizer(wxHORIZONTAL);
    m_askBackupDeleteCheck = Check(prompts, deletePrompts, "Prompt before deleting a backup");
    m_askJobDeleteCheck = Check(prompts, deletePrompts, "Prompt before deleting a job");
    prompts->Add(deletePrompts, 1, wxEXPAND, kBorder);
    pageSizer->Add(prompts, 1, wxEXPAND | wxALL, kBorder);

    auto* updates = Group(m_generalPage, "Updates");
    m_runUpdateCheckAtStartCheck = Check(updates, updates, "Run update check when Quorvel starts. ( recommended )");
    pageSizer->Add(updates, 0, wxEXPAND | wxALL, kBorder);

    AddPage(m_generalPage, pageSizer, "General", true, "Basics.bmp");
}

void SettingsDialogBase::BuildInterfacePage()
{
    m_interfacePage = NewPage(wxHSCROLL | wxVSCROLL);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    auto* windows = Group(m_interfacePage, "Windows");
    m_showSplashScreenCheck = Check(windows, windows, "Show splash screen when application starts");
    auto* lookColumn = new wxBoxSizer(wxVERTICAL);
    // The look column stretches with proportion 1, while the Show column below keeps its least
    // height.
    m_alwaysOnTopCheck = Check(windows, lookColumn, "Stay on top of all other windows.");
    m_markOddEvenRowsCheck = Check(windows, lookColumn, "Use alternating colors for odd/even rows.");
    windows->Add(lookColumn, 1, wxEXPAND, kBorder);
    auto* shownColumn = new wxBoxSizer(wxVERTICAL);
    m_windowsShowLabel = Note(windows->GetStaticBox(), "Show:");
    shownColumn->Add(m_windowsShowLabel, 0, wxALL, kBorder);
    auto* panes = new wxBoxSizer(wxHORIZONTAL);
    m_showJobsManagerCheck = Check(windows, panes, "Jobs Manager");
    m_showBackupsManagerCheck = Check(windows, panes, "Backup Manager");
    m_showNavigationCheck = Check(windows, panes, "Navigation");
    m_showStatusBarCheck = Check(windows, panes, "Status Bar");
    shownColumn->Add(panes, 1, wxEXPAND, kBorder);
    windows->Add(shownColumn, 0, wxEXPAND, kBorder);
    pageSizer->Add(windows, 0, wxEXPAND | wxALL, kBorder);

    auto* toolbars = Group(m_interfacePage, "Toolbars");
    m_toolbarsShowLabel = Note(toolbars->GetStaticBox(), "Show:");
    toolbars->Add(m_toolbarsShowLabel, 0, wxALL, kBorder);
    auto* bars = new wxBoxSizer(wxHORIZONTAL);
    m_showCreateToolbarCheck = Check(toolbars, bars, "Create");
    // Fixed 20-pixel gaps between the toolbar check boxes.
    bars->Add(20, 0, 0, wxEXPAND, kBorder);
    m_showManageToolbarCheck = Check(toolbars, bars, "Manage ");
    bars->Add(20, 0, 0, wxEXPAND, kBorder);
    m_showBackupsToolbarCheck = Check(toolbars, bars, "Backups");
    toolbars->Add(bars, 1, wxEXPAND, kBorder);
    pageSizer->Add(toolbars, 0, wxEXPAND | wxALL, kBorder);

    AddPage(m_interfacePage, pageSizer, "Interface", false, "View.bmp");
}

void SettingsDialogBase::BuildLoggingPage()
{
    // Vertical scrolling only, unlike the other two pages.
    m_loggingPage = NewPage(wxVSCROLL);
    auto* pageSizer = new wxBoxSizer(wxVERTICAL);

    // An empty label draws the box without a title, as in both limit groups.
    auto* stamps = Group(m_loggingPage, wxString());
    m_showTimeStampsCheck = Check(stamps, stamps, "Add timestamps to logs");
    pageSizer->Add(stamps, 0, wxEXPAND | wxALL, kBorder);

    // A note, then a label with its spin control at the row's far end.
    const auto limitGroup = [&](const wxString& note, const wxString& label, int maximum, wxStaticText*& noteText,
                                wxStaticText*& labelText, wxSpinCtrl*& spin) {
        auto* group = Group(m_loggingPage, wxString());
        wxWindow* box = group->GetStaticBox();
        noteText = Note(box, note);
        group->Add(noteText, 0, wxALL, kBorder);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        labelText = new wxStaticText(box, wxID_ANY, label);
        labelText->Wrap(-1);
        row->Add(labelText, 0, wxALL, kBorder);
        row->Add(0, 0, 1, wxEXPAND, kBorder);
        // The maximum is 10000 for days and 100000 for megabytes, from the two calls below.
        spin = DaysOrMegabytes(box, maximum);
        row->Add(spin, 0, wxALL, kBorder);
        group->Add(row, 1, wxEXPAND, kBorder);
        pageSizer->Add(group, 0, wxEXPAND | wxALL, kBorder);
    };
    limitGroup("Log files older than a certain number of days can be automatically deleted. Set this to \"0\"\n to "
               "ignore all log files.",
               "Delete Logs Older Than( Days ):", 10000, m_olderThanNote, m_olderThanLabel,
               m_deleteLogsOlderThanSpin);
    limitGroup("Log files larger than a certain size can be automatically deleted. Set this to \"0\" to ignore "
               "\nall log files.",
               "Delete Logs Larger Than( MB ):", 100000, m_largerThanNote, m_largerThanLabel,
               m_deleteLogsLargerThanSpin);

    AddPage(m_loggingPage, pageSizer, "Logging", false, "Notifications.bmp");
}

void SettingsDialogBase::Connections(bool connect)
{
    struct Connection {
        wxEvtHandler* source;
        wxEventType type;
        // Connect and Disconnect take the handler as this generic member pointer, which the
        // ...EventHandler macros produce.
        wxObjectEventFunction handler;
    };
    // Built on each call from the current member values, so all these pointers must already be
    // set.
    const Connection connections[] = {
        {this, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SettingsDialogBase::OnUpdateUI)},
        {m_generalPage, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SettingsDialogBase::OnGeneralPageUpdateUI)},
        {m_interfacePage, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SettingsDialogBase::OnInterfacePageUpdateUI)},
        {m_loggingPage, wxEVT_UPDATE_UI, wxUpdateUIEventHandler(SettingsDialogBase::OnLoggingPageUpdateUI)},
        {m_saveButton, wxEVT_BUTTON, wxCommandEventHandler(SettingsDialogBase::OnSave)},
        {m_cancelButton, wxEVT_BUTTON, wxCommandEventHandler(SettingsDialogBase::OnCancel)},
        {m_resetButton, wxEVT_BUTTON, wxCommandEventHandler(SettingsDialogBase::OnReset)},
    };
    for (const Connection& connection : connections) {
        // Every entry names this dialog as the sink, so handlers run on the dialog whichever
        // control sent the event, and Disconnect matches that same sink.
        if (connect)
            connection.source->Connect(connection.type, connection.handler, nullptr, this);
        else
            connection.source->Disconnect(connection.type, connection.handler, nullptr, this);
    }
}
