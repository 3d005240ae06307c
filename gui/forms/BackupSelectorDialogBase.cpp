/*
 * Builds the day selector's form inside one unlabelled static box: a wrapped hint, an empty
 * horizontal sizer kept in m_calendarSizer, and OK and Cancel centred below. Every control is
 * created as a child of the box, and the calendar's row is the only part given a share of the
 * spare height. The update, OK and Cancel handlers are connected after layout and disconnected in
 * the destructor.
 */
#include "gui/forms/BackupSelectorDialogBase.h"

#include "core/ui/BackupDays.h"

BackupSelectorDialogBase::BackupSelectorDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                                   const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetToolTip("+");

    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* groupSizer = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxEmptyString), wxVERTICAL);
    m_groupBox = groupSizer->GetStaticBox();
    wxStaticBox* group = m_groupBox;

    wxBoxSizer* hintSizer = new wxBoxSizer(wxVERTICAL);
    m_hintText = new wxStaticText(group, wxID_ANY, BackupChoiceTexts::For(false).dayHint);
    // Wrapped at 250 pixels, so a long hint grows downwards instead of widening the dialog.
    m_hintText->Wrap(250);
    m_hintText->SetForegroundColour(wxColour(128, 64, 64));
    hintSizer->Add(m_hintText, 0, wxALL, 5);
    // The hint keeps its own height and the calendar's row takes the rest:
    // with a share of the height the hint would make the dialog's minimum
    // twice the calendar's height.
    groupSizer->Add(hintSizer, 0, wxEXPAND, 5);

    m_calendarSizer = new wxBoxSizer(wxHORIZONTAL);
    // Left empty here; with proportion 1 it takes all the height the box has to spare.
    groupSizer->Add(m_calendarSizer, 1, wxEXPAND, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    m_okButton = new wxButton(group, wxID_ANY, "OK");
    // As the default button, OK is the one the Enter key presses.
    m_okButton->SetDefault();
    buttonSizer->Add(m_okButton, 0, wxALL, 5);
    // This button has wxID_ANY, not wxID_CANCEL, so wxDialog's own cancel handling does not apply
    // to it.
    m_cancelButton = new wxButton(group, wxID_ANY, "Cancel");
    buttonSizer->Add(m_cancelButton, 0, wxALL, 5);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    groupSizer->Add(buttonSizer, 0, wxEXPAND, 5);

    mainSizer->Add(groupSizer, 1, wxEXPAND | wxALL, 5);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(BackupSelectorDialogBase::OnUpdateUI));
    m_okButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupSelectorDialogBase::OnOK), nullptr, this);
    m_cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupSelectorDialogBase::OnCancel), nullptr, this);
}

BackupSelectorDialogBase::~BackupSelectorDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(BackupSelectorDialogBase::OnUpdateUI));
    m_okButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupSelectorDialogBase::OnOK), nullptr, this);
    m_cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupSelectorDialogBase::OnCancel), nullptr,
                               this);
}
