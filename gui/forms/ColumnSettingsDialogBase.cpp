/*
 * Builds the column settings form inside one unlabelled static box. It holds an instruction, a
 * single-selection check list whose rows are ColumnChoices::itemTexts in order, and Show, Hide and
 * Reset stacked beside the list. OK and Cancel sit centred below. The dialog cannot be resized, so
 * once the sizer is set the client area is grown to the sizer's minimum before layout and
 * centring. Seven handlers are connected last, and the destructor disconnects the same seven with
 * the same arguments.
 */
#include "gui/forms/ColumnSettingsDialogBase.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "core/ui/ColumnChoices.h"

ColumnSettingsDialogBase::ColumnSettingsDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);
    wxStaticBoxSizer* boxSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxEmptyString), wxVERTICAL);
    wxStaticBox* box = boxSizer->GetStaticBox();

    wxBoxSizer* textSizer = new wxBoxSizer(wxVERTICAL);
    m_instructionText = new wxStaticText(box, wxID_ANY, "Select the columns to hide/show.");
    // Wrapped at 500 pixels, so a longer instruction breaks into lines instead of widening the
    // box.
    m_instructionText->Wrap(500);
    textSizer->Add(m_instructionText, 0, wxALL, 5);
    boxSizer->Add(textSizer, 0, wxALL, 5);

    wxBoxSizer* listAndButtons = new wxBoxSizer(wxHORIZONTAL);
    wxBoxSizer* listSizer = new wxBoxSizer(wxVERTICAL);
    wxArrayString items;
    // Row i of the list is entry i of itemTexts, so a row's index can be used as an index into
    // that array.
    for (const char* text : ColumnChoices::itemTexts)
        items.Add(text);
    // wxLB_SINGLE allows one selected row at a time; the check marks are separate from the
    // selection, and any number of them can be set.
    m_columnsList = new wxCheckListBox(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, items, wxLB_SINGLE);
    listSizer->Add(m_columnsList, 1, wxEXPAND | wxALL, 5);
    // Proportions 2 and 1: the list gets two thirds of the row's spare width and the button column
    // one third.
    listAndButtons->Add(listSizer, 2, wxEXPAND, 5);

    wxBoxSizer* sideButtons = new wxBoxSizer(wxVERTICAL);
    m_showButton = new wxButton(box, wxID_ANY, "Show");
    sideButtons->Add(m_showButton, 0, wxEXPAND | wxALL, 5);
    m_hideButton = new wxButton(box, wxID_ANY, "Hide");
    sideButtons->Add(m_hideButton, 0, wxEXPAND | wxALL, 5);
    m_resetButton = new wxButton(box, wxID_ANY, "Reset");
    sideButtons->Add(m_resetButton, 0, wxEXPAND | wxALL, 5);
    listAndButtons->Add(sideButtons, 1, wxEXPAND, 5);
    // Proportion 0: this row keeps its minimum height and takes none of the spare height.
    boxSizer->Add(listAndButtons, 0, wxEXPAND, 5);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    m_okButton = new wxButton(box, wxID_ANY, "OK");
    // As the default button, OK is the one the Enter key presses.
    m_okButton->SetDefault();
    buttonRow->Add(m_okButton, 0, wxALL, 5);
    m_cancelButton = new wxButton(box, wxID_ANY, "Cancel");
    buttonRow->Add(m_cancelButton, 0, wxALL, 5);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    boxSizer->Add(buttonRow, 0, wxEXPAND, 5);

    mainSizer->Add(boxSizer, 1, wxEXPAND | wxALL, 5);
    SetSizer(mainSizer);
    // The dialog cannot be resized: where the desktop's controls need more
    // room than the given size, it grows so that no button is cut off.
    wxSize room = GetClientSize();
    // Each side takes the larger of the two values: a client area of 375x229 with a sizer minimum
    // of 360x250 becomes 375x250.
    room.IncTo(mainSizer->GetMinSize());
    SetClientSize(room);
    Layout();
    Centre(wxBOTH);

    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(ColumnSettingsDialogBase::OnUpdateUI));
    // wxEVT_LISTBOX reports a change of the selected row. Ticking or clearing a check box sends
    // wxEVT_CHECKLISTBOX instead, which is not connected here.
    m_columnsList->Connect(wxEVT_LISTBOX, wxCommandEventHandler(ColumnSettingsDialogBase::OnColumnSelected), nullptr,
                           this);
    m_showButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnShow), nullptr, this);
    m_hideButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnHide), nullptr, this);
    m_resetButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnReset), nullptr, this);
    m_okButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnOK), nullptr, this);
    m_cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnCancel), nullptr, this);
}

// The body runs before the base destroys the child controls, so every pointer used here still
// refers to a live control.
ColumnSettingsDialogBase::~ColumnSettingsDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(ColumnSettingsDialogBase::OnUpdateUI));
    m_columnsList->Disconnect(wxEVT_LISTBOX, wxCommandEventHandler(ColumnSettingsDialogBase::OnColumnSelected),
                              nullptr, this);
    m_showButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnShow), nullptr, this);
    m_hideButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnHide), nullptr, this);
    m_resetButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnReset), nullptr, this);
    m_okButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnOK), nullptr, this);
    m_cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ColumnSettingsDialogBase::OnCancel), nullptr,
                               this);
}
