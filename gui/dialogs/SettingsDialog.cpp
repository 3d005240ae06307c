/*
 * Edits the program settings on the pages of a listbook, moving them between the controls and a
 * SettingsValues as one whole. ShowValues writes every control from such values and ShownValues
 * reads them back, each split into general, interface and logging groups. Save has SettingsModel
 * check the shown values against those loaded at opening, and only then stores them through the
 * config manager with the installed effects. A refused value keeps the dialog open on the page
 * that holds it. Reset only changes the controls, and Cancel ends the modal loop with nothing
 * stored.
 */
#include "gui/dialogs/SettingsDialog.h"

#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/Installed.h"
#include "gui/Bitmaps.h"
#include "gui/DialogKeys.h"

namespace {

// The label of the group that holds a picker, as the page shows it.
wxString FieldLabel(const wxDirPickerCtrl* picker)
{
    // The parent's label names the field in Check's messages.
    return picker->GetParent()->GetLabel();
}

}  // namespace

SettingsDialog::SettingsDialog(wxWindow* parent)
    : SettingsDialogBase(parent, wxID_ANY, "Settings", wxDefaultPosition, wxSize(680, 443),
                         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_tempFolder(m_tempFolderPicker),
      m_logsFolder(m_logsFolderPicker),
      m_loaded(SettingsModel::Load(*Manager::Instance()->GetConfigManager()))
{
    // Updates come with the system's packages: there is no update check to
    // turn on, but its setting is kept as stored.
    m_runUpdateCheckAtStartCheck->Disable();
    // The loaded values stay in m_loaded for Check to compare against on Save.
    ShowValues(m_loaded);
    FocusWhenShown(*this, m_listbook->GetListView());
    CloseOnEscape(*this, m_cancelButton);
}

void SettingsDialog::SelectPage(int page)
{
    // An out-of-range page is ignored; ChangeSelection switches without sending page-change
    // events.
    if (page >= 0 && page < static_cast<int>(m_listbook->GetPageCount()))
        m_listbook->ChangeSelection(static_cast<size_t>(page));
}

SettingsEffects SettingsDialog::Effects()
{
    // An installed SettingsEffects is copied and used; otherwise the program's own effects are
    // used.
    if (const SettingsEffects* installed = Installed<SettingsEffects>::Current())
        return *installed;
    return ProgramSettingsEffects();
}

void SettingsDialog::OnSave(wxCommandEvent& /*event*/)
{
    // A refused value leaves the dialog open with nothing stored.
    if (TellRefusedValue())
        return;
    SettingsModel::Store(ShownValues(), *Manager::Instance()->GetConfigManager(), Effects());
    // Ends with wxID_OK only after storing, so the opener can tell a save from a cancel.
    EndModal(wxID_OK);
}

bool SettingsDialog::TellRefusedValue()
{
    // Check returns no problem when every value is accepted; otherwise the problem names the page
    // and the message.
    const auto problem = SettingsModel::Check(ShownValues(), m_loaded, FieldLabel(m_tempFolderPicker),
                                              FieldLabel(m_logsFolderPicker));
    if (!problem)
        return false;
    // The page with the refused field is shown under the message.
    SelectPage(problem->page);
    wxMessageDialog message(this, problem->message, "Quorvel", wxOK | wxICON_ERROR);
    message.SetIcons(LoadMainIcon());
    message.ShowModal();
    return true;
}

void SettingsDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndModal(wxID_CANCEL);
}

void SettingsDialog::OnReset(wxCommandEvent& /*event*/)
{
    SettingsValues values = ShownValues();
    // Reset works on a copy of the shown values and only redraws them; nothing is stored until
    // Save.
    SettingsModel::Reset(values);
    ShowValues(values);
}

void SettingsDialog::ShowValues(const SettingsValues& values)
{
    LoadGeneralSettings(values);
    LoadInterfaceSettings(values);
    LoadLoggingSettings(values);
}

SettingsValues SettingsDialog::ShownValues() const
{
    // Every field must be written by one of the three groups; a field left out would keep
    // SettingsValues' default and be stored that way.
    SettingsValues values;
    StoreGeneralSettings(values);
    StoreInterfaceSettings(values);
    StoreLoggingSettings(values);
    return values;
}

void SettingsDialog::LoadGeneralSettings(const SettingsValues& values)
{
    m_autoStartMinimizedCheck->SetValue(values.autoStartMinimized);
    m_integrateIntoExplorerCheck->SetValue(values.integrateIntoFileManager);
    m_tempFolder.SetPath(values.tempFolder);
    m_logsFolder.SetPath(values.logsFolder);
    m_askBackupCreateCheck->SetValue(values.askBackupCreate);
    m_askBackupRestoreCheck->SetValue(values.askBackupRestore);
    m_askBackupDeleteCheck->SetValue(values.askBackupDelete);
    m_askJobDeleteCheck->SetValue(values.askJobDelete);
    // The box is disabled but still shows the stored value, and StoreGeneralSettings reads it
    // back, so the setting survives a Save unchanged.
    m_runUpdateCheckAtStartCheck->SetValue(values.runUpdateCheckAtStart);
}

void SettingsDialog::LoadInterfaceSettings(const SettingsValues& values)
{
    m_alwaysOnTopCheck->SetValue(values.alwaysOnTop);
    m_markOddEvenRowsCheck->SetValue(values.markOddEvenRows);
    m_showSplashScreenCheck->SetValue(values.showSplashScreen);
    m_showJobsManagerCheck->SetValue(values.showJobsManager);
    m_showBackupsManagerCheck->SetValue(values.showBackupsManager);
    m_showNavigationCheck->SetValue(values.showNavigation);
    m_showStatusBarCheck->SetValue(values.showStatusBar);
    m_showCreateToolbarCheck->SetValue(values.showCreateToolbar);
    m_showManageToolbarCheck->SetValue(values.showManageToolbar);
    m_showBackupsToolbarCheck->SetValue(values.showBackupsToolbar);
}

void SettingsDialog::LoadLoggingSettings(const SettingsValues& values)
{
    m_deleteLogsOlderThanSpin->SetValue(values.deleteLogsOlderThan);
    m_deleteLogsLargerThanSpin->SetValue(values.deleteLogsLargerThan);
    m_showTimeStampsCheck->SetValue(values.showTimeStamps);
}

void SettingsDialog::StoreGeneralSettings(SettingsValues& values) const
{
    values.autoStartMinimized = m_autoStartMinimizedCheck->GetValue();
    values.integrateIntoFileManager = m_integrateIntoExplorerCheck->GetValue();
    values.tempFolder = m_tempFolder.GetPath();
    values.logsFolder = m_logsFolder.GetPath();
    values.askBackupCreate = m_askBackupCreateCheck->GetValue();
    values.askBackupRestore = m_askBackupRestoreCheck->GetValue();
    values.askBackupDelete = m_askBackupDeleteCheck->GetValue();
    values.askJobDelete = m_askJobDeleteCheck->GetValue();
    values.runUpdateCheckAtStart = m_runUpdateCheckAtStartCheck->GetValue();
}

void SettingsDialog::StoreInterfaceSettings(SettingsValues& values) const
{
    values.alwaysOnTop = m_alwaysOnTopCheck->GetValue();
    values.markOddEvenRows = m_markOddEvenRowsCheck->GetValue();
    values.showSplashScreen = m_showSplashScreenCheck->GetValue();
    values.showJobsManager = m_showJobsManagerCheck->GetValue();
    values.showBackupsManager = m_showBackupsManagerCheck->GetValue();
    values.showNavigation = m_showNavigationCheck->GetValue();
    values.showStatusBar = m_showStatusBarCheck->GetValue();
    values.showCreateToolbar = m_showCreateToolbarCheck->GetValue();
    values.showManageToolbar = m_showManageToolbarCheck->GetValue();
    values.showBackupsToolbar = m_showBackupsToolbarCheck->GetValue();
}

void SettingsDialog::StoreLoggingSettings(SettingsValues& values) const
{
    // The order differs from LoadLoggingSettings, which does no harm: each field reads its own
    // control.
    values.showTimeStamps = m_showTimeStampsCheck->GetValue();
    values.deleteLogsOlderThan = m_deleteLogsOlderThanSpin->GetValue();
    values.deleteLogsLargerThan = m_deleteLogsLargerThanSpin->GetValue();
}
