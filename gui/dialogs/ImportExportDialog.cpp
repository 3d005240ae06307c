/*
 * Shows the job titles as a check list. On OK it replaces the contents of the caller's selections
 * array with the ticked positions before ending the dialog; Cancel ends the dialog without
 * touching the array.
 */
#include "gui/dialogs/ImportExportDialog.h"

#include "gui/DialogEnd.h"
#include "gui/DialogKeys.h"

ImportExportDialog::ImportExportDialog(wxWindow* /*parent*/, const wxArrayString& jobTitles, wxArrayInt* selections,
                                       bool import)
    : ImportExportDialogBase(nullptr, wxID_ANY, "Quorvel Job Import/Exporter", wxDefaultPosition, wxSize(337, 221)),
      m_jobTitles(jobTitles),
      m_selections(selections)
{
    m_hintText->SetLabel(import ? "Select which jobs to import:" : "Select which jobs to export:");
    // Cleared first so that the list shows only the given titles.
    m_jobsList->Clear();
    if (!m_jobTitles.empty())
        m_jobsList->Append(m_jobTitles);
    FocusWhenShown(*this, m_jobsList);
    CloseOnEscape(*this, m_cancelButton);
}

ImportExportDialog::~ImportExportDialog() = default;

void ImportExportDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void ImportExportDialog::OnOK(wxCommandEvent& /*event*/)
{
    // A null selections pointer still ends the dialog with wxID_OK, but reports nothing.
    if (m_selections) {
        m_selections->Clear();
        m_jobsList->GetCheckedItems(*m_selections);
    }
    EndDialogWith(*this, wxID_OK);
}
