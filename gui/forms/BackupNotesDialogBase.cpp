/*
 * Builds the note editor's form: one multi-line text that takes all of the spare height, with Save
 * and Cancel centred below it. The two buttons' handlers are connected at the end and disconnected
 * in the destructor.
 */
#include "gui/forms/BackupNotesDialogBase.h"

#include <wx/sizer.h>

BackupNotesDialogBase::BackupNotesDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                             const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style)
{
    // The size passed in, by default 511x328, becomes the minimum, so the editor never gets
    // smaller than it opens.
    SetSizeHints(size, wxDefaultSize);

    wxBoxSizer* mainSizer = new wxBoxSizer(wxVERTICAL);
    noteText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    mainSizer->Add(noteText, 1, wxEXPAND | wxALL, 5);

    wxBoxSizer* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    // These buttons have wxID_ANY, so wxDialog's own OK and Cancel handling does not apply; the
    // dialog closes only if OnSave or OnCancel closes it.
    saveButton = new wxButton(this, wxID_ANY, "Save");
    buttonSizer->Add(saveButton, 0, wxALL, 5);
    cancelButton = new wxButton(this, wxID_ANY, "Cancel");
    buttonSizer->Add(cancelButton, 0, wxALL, 5);
    buttonSizer->Add(0, 0, 1, wxEXPAND, 5);
    mainSizer->Add(buttonSizer, 0, wxEXPAND, 5);

    SetSizer(mainSizer);
    Layout();
    Centre(wxBOTH);

    saveButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupNotesDialogBase::OnSave), nullptr, this);
    cancelButton->Connect(wxEVT_BUTTON, wxCommandEventHandler(BackupNotesDialogBase::OnCancel), nullptr, this);
}

BackupNotesDialogBase::~BackupNotesDialogBase()
{
    saveButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupNotesDialogBase::OnSave), nullptr, this);
    cancelButton->Disconnect(wxEVT_BUTTON, wxCommandEventHandler(BackupNotesDialogBase::OnCancel), nullptr, this);
}
