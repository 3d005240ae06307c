/*
 * Builds the picker of jobs: a hint, a check list that takes all of the spare space, and the
 * platform's OK and Cancel centred below. Only the two buttons get handlers, connected after
 * layout and disconnected in the destructor.
 */
#include "gui/forms/ImportExportDialogBase.h"

ImportExportDialogBase::ImportExportDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                               const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* textRow = new wxBoxSizer(wxHORIZONTAL);
    m_hintText = new wxStaticText(this, wxID_ANY, "Select which jobs to:");
    m_hintText->Wrap(-1);
    textRow->Add(m_hintText, 0, wxALL, 5);
    mainSizer->Add(textRow, 0, wxEXPAND, 5);

    // Created empty and with no style flags, under the window name "listBox"; no rows are added
    // here.
    m_jobsList = new wxCheckListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, "listBox");
    // A margin of 10 on every side, twice the margin used elsewhere on the form.
    mainSizer->Add(m_jobsList, 1, wxEXPAND | wxALL, 10);

    wxBoxSizer* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    m_buttonSizer = new wxStdDialogButtonSizer();
    m_okButton = new wxButton(this, wxID_OK);
    m_buttonSizer->AddButton(m_okButton);
    m_cancelButton = new wxButton(this, wxID_CANCEL);
    m_buttonSizer->AddButton(m_cancelButton);
    m_buttonSizer->Realize();
    // The button sizer and the two stretch spacers each take a third of the row's spare width.
    buttonRow->Add(m_buttonSizer, 1, wxEXPAND, 5);
    buttonRow->Add(0, 0, 1, wxEXPAND, 5);
    mainSizer->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    m_cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ImportExportDialogBase::OnCancel), nullptr, this);
    // The buttons carry the stock ids and the base handlers skip the event, so wxDialog's own OK
    // and Cancel handling runs after them.
    m_okButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(ImportExportDialogBase::OnOK), nullptr, this);
}

ImportExportDialogBase::~ImportExportDialogBase()
{
    m_cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ImportExportDialogBase::OnCancel), nullptr, this);
    m_okButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(ImportExportDialogBase::OnOK), nullptr, this);
}
