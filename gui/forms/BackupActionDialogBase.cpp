/*
 * Builds the backup action editor's form: a one-row radio box of five kinds of action centred
 * across the top, a job choice, a command line, and the platform's OK and Cancel pair. Only the
 * radio box's row gets a share of the spare height. The handlers are connected after layout and
 * disconnected in the destructor with the same arguments.
 */
#include "gui/forms/BackupActionDialogBase.h"

BackupActionDialogBase::BackupActionDialogBase(wxWindow* parent, wxWindowID, const wxString& title, const wxPoint&,
                                               const wxSize& size, long)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);

    auto* radioRow = new wxBoxSizer(wxHORIZONTAL);
    radioRow->Add(0, 0, 1, wxEXPAND, 5);
    const wxString actions[] = {"Shutdown", "Logoff", "Suspend", "Rush Job", "Command"};
    // One major dimension with wxRA_SPECIFY_ROWS puts all five choices in a single row; selection
    // 0 starts the editor on Shutdown.
    m_actionRadioBox = new wxRadioBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 5, actions, 1,
                                      wxRA_SPECIFY_ROWS);
    m_actionRadioBox->SetSelection(0);
    radioRow->Add(m_actionRadioBox, 0, wxALL | wxEXPAND, 5);
    radioRow->Add(0, 0, 1, wxEXPAND, 5);
    dialogSizer->Add(radioRow, 1, wxEXPAND, 5);

    auto* jobRow = new wxBoxSizer(wxVERTICAL);
    // Created with no items.
    m_jobChoice = new wxChoice(this, wxID_ANY);
    jobRow->Add(m_jobChoice, 0, wxALL | wxEXPAND, 5);
    dialogSizer->Add(jobRow, 0, wxEXPAND, 5);

    auto* commandRow = new wxBoxSizer(wxVERTICAL);
    m_commandText = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_CENTRE);
    commandRow->Add(m_commandText, 0, wxALL | wxEXPAND, 5);
    dialogSizer->Add(commandRow, 0, wxEXPAND, 5);

    // Realize must follow the AddButton calls, since it is what places OK and Cancel in the
    // platform's order; the stock ids also give the buttons their stock labels.
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_buttonSizerOK = new wxButton(this, wxID_OK);
    m_buttonSizer->AddButton(m_buttonSizerOK);
    m_buttonSizerCancel = new wxButton(this, wxID_CANCEL);
    m_buttonSizer->AddButton(m_buttonSizerCancel);
    m_buttonSizer->Realize();
    dialogSizer->Add(m_buttonSizer, 0, wxALIGN_CENTER, 5);

    SetSizer(dialogSizer);
    Layout();
    Centre(wxBOTH);

    Connect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(BackupActionDialogBase::OnUpdateUI));
    m_buttonSizerCancel->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupActionDialogBase::OnCancel), nullptr,
                                 this);
    // The base OnOK and OnCancel skip the event, so wxDialog's own handling of wxID_OK and
    // wxID_CANCEL still runs after them; an override that does not skip replaces that handling.
    m_buttonSizerOK->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupActionDialogBase::OnOK), nullptr, this);
}

BackupActionDialogBase::~BackupActionDialogBase()
{
    Disconnect(wxEVT_UPDATE_UI, wxUpdateUIEventHandler(BackupActionDialogBase::OnUpdateUI));
    m_buttonSizerCancel->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupActionDialogBase::OnCancel), nullptr,
                                    this);
    m_buttonSizerOK->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupActionDialogBase::OnOK), nullptr, this);
}
