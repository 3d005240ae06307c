// The main window's job and backup commands: each acts on the selected job
// (after asking, where the settings say so) through JobManager or the
// engine's launchers, which do the work and report their own failures.

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/QuorvelFrame.h"
#include "core/Manager.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/ChosenPaths.h"
#include "core/ui/RestoreLauncher.h"
#include "core/ui/UserQuestions.h"
#include "gui/DialogKeys.h"
#include "gui/ExactPathDialogs.h"
#include "gui/dialogs/LogListDialog.h"
#include "jobs/Job.h"
#include "jobs/JobFolders.h"
#include "jobs/JobManager.h"

namespace {

const char* const kAskBackupCreate = "AskBackupCreate";
const char* const kAskBackupRestore = "AskBackupRestore";

// Draws the user's eye to the window that is active now, once.
void FlashActiveWindow()
{
    if (wxTopLevelWindow* active = ActiveTopLevelWindow())
        active->RequestUserAttention(wxUSER_ATTENTION_INFO);
}

// The start of every confirmed command: a selected job, the active window
// flashed, then the question with memory under `settingKey`. True when the
// command goes on.
bool ConfirmCommand(QuorvelFrame& frame, const wxString& question, const char* settingKey)
{
    if (!frame.CheckJobSelected())
        return false;
    FlashActiveWindow();
    return ConfirmWithMemory(settingKey, question, "Confirm Selection:");
}

void StartBackup(QuorvelFrame& frame, const wxString& question, BackupType type)
{
    if (ConfirmCommand(frame, question, kAskBackupCreate))
        BackupLauncher::StartBackupWithCurrent(TheJobManager().GetSelectedJob(), type);
}

// `type` BackupTypeNone restores the most recent backup.
void StartRestore(QuorvelFrame& frame, const wxString& question, BackupType type)
{
    if (ConfirmCommand(frame, question, kAskBackupRestore))
        RestoreLauncher::RestoreBackupWithCurrent(TheJobManager().GetSelectedJob(), type);
}

void OpenSelectedJobFolder(QuorvelFrame& frame, JobFolder which)
{
    if (frame.CheckJobSelected())
        OpenJobFolder(TheJobManager().GetSelectedJob(), which);
}

}  // namespace

bool QuorvelFrame::CheckJobSelected()
{
    if (GetSelectedJobRow() >= 0)
        return true;
    wxMessageDialog box(this, "Please select a backup job.", "Quorvel", wxOK | wxICON_EXCLAMATION);
    box.SetIcons(GetIcons());
    box.ShowModal();
    return false;
}

// ---- Jobs ----

void QuorvelFrame::OnNewJob(wxCommandEvent& /*event*/)
{
    TheJobManager().NewJob();
}

void QuorvelFrame::OnToolAddJob(wxCommandEvent& /*event*/)
{
    TheJobManager().NewJob();
}

void QuorvelFrame::OnEditJob(wxCommandEvent& /*event*/)
{
    if (CheckJobSelected())
        TheJobManager().EditSelectedJobAndSave();
}

void QuorvelFrame::OnToolEditJob(wxCommandEvent& event)
{
    OnEditJob(event);
}

void QuorvelFrame::OnJobListItemActivated(wxDataViewEvent& /*event*/)
{
    TheJobManager().EditSelectedJobAndSave();
}

void QuorvelFrame::OnDuplicateJob(wxCommandEvent& /*event*/)
{
    if (CheckJobSelected())
        TheJobManager().DuplicateSelectedJob();
}

void QuorvelFrame::OnToolDuplicateJob(wxCommandEvent& event)
{
    OnDuplicateJob(event);
}

void QuorvelFrame::OnRenameJob(wxCommandEvent& /*event*/)
{
    if (CheckJobSelected())
        TheJobManager().RenameSelectedJob();
}

void QuorvelFrame::OnToolRenameJob(wxCommandEvent& event)
{
    OnRenameJob(event);
}

void QuorvelFrame::OnDeleteJob(wxCommandEvent& /*event*/)
{
    if (CheckJobSelected())
        TheJobManager().DeleteSelectedJob();
}

void QuorvelFrame::OnToolDeleteJob(wxCommandEvent& event)
{
    OnDeleteJob(event);
}

void QuorvelFrame::OnRefresh(wxCommandEvent& /*event*/)
{
    RefreshJobs();
}

void QuorvelFrame::RefreshJobs()
{
    const int selected = GetSelectedJobRow();
    const wxString title = selected >= 0 ? GetJobRowTitle(selected) : wxString();
    TheJobManager().ShowAllJobs();
    const int row = title.empty() ? -1 : FindJobRow(title);
    if (row >= 0)
        SelectJobRow(row);
}

void QuorvelFrame::OnToolRefresh(wxCommandEvent& event)
{
    OnRefresh(event);
}

void QuorvelFrame::OnSettings(wxCommandEvent& /*event*/)
{
    ShowSettings();
}

void QuorvelFrame::OnToolSettings(wxCommandEvent& event)
{
    OnSettings(event);
}

void QuorvelFrame::OnViewLogs(wxCommandEvent& /*event*/)
{
    if (GetSelectedJobRow() < 0) {
        ShowNotifications();
        return;
    }
    // Modeless, a window of its own; closed with the main window at the
    // latest.
    (new LogListDialog(this, TheJobManager().GetSelectedJob()))->Show();
}

void QuorvelFrame::OnToolShowLog(wxCommandEvent& event)
{
    OnViewLogs(event);
}

void QuorvelFrame::OnOpenDestination(wxCommandEvent& /*event*/)
{
    OpenSelectedJobFolder(*this, JobFolder::Destination);
}

void QuorvelFrame::OnOpenSource(wxCommandEvent& /*event*/)
{
    OpenSelectedJobFolder(*this, JobFolder::Source);
}

// ---- Backups ----

void QuorvelFrame::OnToolRushBackup(wxCommandEvent& /*event*/)
{
    if (ConfirmCommand(*this, "Rush Backup Job?", kAskBackupCreate))
        TheJobManager().RushJob(TheJobManager().GetSelectedJob(), true);
}

void QuorvelFrame::OnToolCreateFullBackup(wxCommandEvent& /*event*/)
{
    StartBackup(*this, "Create Full Backup?", BackupTypeFull);
}

void QuorvelFrame::OnToolCreateDifferentialBackup(wxCommandEvent& /*event*/)
{
    StartBackup(*this, "Create Differential Backup?", BackupTypeDifferential);
}

void QuorvelFrame::OnToolCreateIncrementalBackup(wxCommandEvent& /*event*/)
{
    StartBackup(*this, "Create Incremental Backup?", BackupTypeIncremental);
}

void QuorvelFrame::OnToolRestoreFullBackup(wxCommandEvent& /*event*/)
{
    StartRestore(*this, "Restore Full Backup?", BackupTypeFull);
}

void QuorvelFrame::OnToolRestoreDifferentialBackup(wxCommandEvent& /*event*/)
{
    StartRestore(*this, "Restore Differential Backup?", BackupTypeDifferential);
}

void QuorvelFrame::OnToolRestoreIncrementalBackup(wxCommandEvent& /*event*/)
{
    StartRestore(*this, "Restore Incremental Backup?", BackupTypeIncremental);
}

void QuorvelFrame::OnToolRestoreMostRecentBackup(wxCommandEvent& /*event*/)
{
    StartRestore(*this, "Restore Most Recent Backup?", BackupTypeNone);
}

void QuorvelFrame::OnToolRestoreFile(wxCommandEvent& /*event*/)
{
    if (!CheckJobSelected())
        return;
    FlashActiveWindow();
    const Job job = TheJobManager().GetSelectedJob();
    // In the source, else in the home folder. "*" and not "*.*": a file
    // without an extension must be offered too.
    const wxString folder = DialogStartFolder({job.GetSource()});
    ExactFileDialog dialog(this, "Select any file to restore...", folder, wxEmptyString, "All files (*)|*",
                           wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.SetDirectory(folder);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    RestoreLauncher::ShowSnapshotsWithCurrent(dialog.GetPath());
}

// The menu items behave as their tools do.

void QuorvelFrame::OnCreateFullBackup(wxCommandEvent& event)
{
    OnToolCreateFullBackup(event);
}

void QuorvelFrame::OnCreateDifferentialBackup(wxCommandEvent& event)
{
    OnToolCreateDifferentialBackup(event);
}

void QuorvelFrame::OnCreateIncrementalBackup(wxCommandEvent& event)
{
    OnToolCreateIncrementalBackup(event);
}

void QuorvelFrame::OnRushBackup(wxCommandEvent& event)
{
    OnToolRushBackup(event);
}

void QuorvelFrame::OnRestoreFullBackup(wxCommandEvent& event)
{
    OnToolRestoreFullBackup(event);
}

void QuorvelFrame::OnRestoreDifferentialBackup(wxCommandEvent& event)
{
    OnToolRestoreDifferentialBackup(event);
}

void QuorvelFrame::OnRestoreIncrementalBackup(wxCommandEvent& event)
{
    OnToolRestoreIncrementalBackup(event);
}

void QuorvelFrame::OnRestoreMostRecentBackup(wxCommandEvent& event)
{
    OnToolRestoreMostRecentBackup(event);
}

void QuorvelFrame::OnRestoreFile(wxCommandEvent& event)
{
    OnToolRestoreFile(event);
}
