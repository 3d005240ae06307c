/*
 * Edits which job-list columns are shown, through a check list whose item positions match the
 * ColumnChoices check array. The constructor loads the stored checks from the configuration.
 * OnUpdateUI enables OK only when CanConfirm accepts the current checks, and sets Show and Hide
 * from the selected item's state. OK stores the checks back; Cancel with an unacceptable set asks
 * before leaving.
 */
#include "gui/dialogs/ColumnSettingsDialog.h"

#include <wx/msgdlg.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/DialogEnd.h"
#include "gui/DialogKeys.h"

ColumnSettingsDialog::ColumnSettingsDialog(wxWindow* parent) : ColumnSettingsDialogBase(parent)
{
    const ColumnChoices::Checks checks = ColumnChoices::Load(TheConfig());
    // Index i of the checks array sets list item i; CheckedColumns reads the items back by the
    // same indices.
    for (size_t index = 0; index < checks.size(); ++index)
        m_columnsList->Check(static_cast<unsigned>(index), checks[index]);
    FocusWhenShown(*this, m_columnsList);
    CloseOnEscape(*this, m_cancelButton);
}

ColumnChoices::Checks ColumnSettingsDialog::CheckedColumns() const
{
    ColumnChoices::Checks checks{};
    for (size_t index = 0; index < checks.size(); ++index)
        checks[index] = m_columnsList->IsChecked(static_cast<unsigned>(index));
    return checks;
}

void ColumnSettingsDialog::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
    m_okButton->Enable(ColumnChoices::CanConfirm(CheckedColumns()));
    const int selected = m_columnsList->GetSelection();
    // Without a selection, Show and Hide keep whatever enabled state they had last.
    if (selected == wxNOT_FOUND)
        return;
    const ColumnChoices::ShowHideButtons buttons =
        ColumnChoices::ForSelected(m_columnsList->IsChecked(static_cast<unsigned>(selected)));
    m_showButton->Enable(buttons.show);
    m_hideButton->Enable(buttons.hide);
}

void ColumnSettingsDialog::OnColumnSelected(wxCommandEvent& /*event*/)
{
}

void ColumnSettingsDialog::CheckSelected(bool check)
{
    const int selected = m_columnsList->GetSelection();
    if (selected != wxNOT_FOUND)
        m_columnsList->Check(static_cast<unsigned>(selected), check);
}

void ColumnSettingsDialog::OnShow(wxCommandEvent& /*event*/)
{
    CheckSelected(true);
}

void ColumnSettingsDialog::OnHide(wxCommandEvent& /*event*/)
{
    CheckSelected(false);
}

void ColumnSettingsDialog::OnReset(wxCommandEvent& /*event*/)
{
    for (unsigned index = 0; index < m_columnsList->GetCount(); ++index)
        m_columnsList->Check(index, true);
}

void ColumnSettingsDialog::OnOK(wxCommandEvent& /*event*/)
{
    ColumnChoices::Store(TheConfig(), CheckedColumns());
    EndDialogWith(*this, wxID_OK);
}

void ColumnSettingsDialog::OnCancel(wxCommandEvent& /*event*/)
{
    // Only a set that CanConfirm rejects needs the question; any answer but Yes keeps the dialog
    // open.
    if (!ColumnChoices::CanConfirm(CheckedColumns()) &&
        wxMessageBox("No columns have been selected!\nAre you sure you want to cancel?", "Confirm Selection:",
                     wxYES_NO, this) != wxYES)
        return;
    EndDialogWith(*this, wxID_CANCEL);
}
