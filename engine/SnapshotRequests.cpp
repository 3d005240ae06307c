// Snapshot requests (one file as it stood at one backup of its job) and the
// creation of a job for a folder, both asked for by the user, the command
// line or the command listener.

#include <vector>

#include <wx/filefn.h>

#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/MainWindowAttention.h"
#include "core/ui/RequestPrompts.h"
#include "engine/BackupEngine.h"
#include "engine/SnapshotPaths.h"
#include "engine/SnapshotRestore.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "jobs/JobTitle.h"

namespace {

// The listed jobs whose source holds the file, in list order.
std::vector<Job> JobsHolding(const wxString& file)
{
    std::vector<Job> candidates;
    for (const Job& job : Manager::Instance()->GetJobManager()->GetJobs()) {
        if (FolderHoldsPath(job.GetSource(), file))
            candidates.push_back(job);
    }
    return candidates;
}

// Which of several jobs holding the file the user means; false when the
// user declines or cancels.
bool PickAmong(const std::vector<Job>& candidates, Job& job)
{
    if (!RequestPrompts::AskYesNoWithCurrent(
            "The file you have selected belongs to more than one job, i.e. more than one job has it as a source.\n"
            "Would you like to select the job it belongs to?",
            "Confirmation: "))
        return false;
    std::vector<wxString> titles;
    for (const Job& candidate : candidates)
        titles.push_back(candidate.GetTitle());
    const int chosen =
        RequestPrompts::ChooseOneWithCurrent("Select the job associated with the file: ", "Existing Jobs", titles);
    if (chosen < 0 || chosen >= static_cast<int>(candidates.size()))
        return false;
    job = candidates[static_cast<size_t>(chosen)];
    return true;
}

}  // namespace

void BackupEngine::ShowSnapshots(const wxString& path)
{
    if (wxDirExists(path)) {
        RequestPrompts::ShowMessageWithCurrent("Quorvel can only view snapshots of files. Please select a file.",
                                               "Quorvel", RequestPrompts::Icon::Error);
        return;
    }
    Job job;
    wxString backupType;
    wxString archive;
    if (!ChooseSnapshot(path, job, backupType, archive))
        return;
    // The pickers let the event loop run: an operation of the job may have
    // started meanwhile.
    if (IsOperationRunning(job))
        return;
    BackupOperation record("Snapshot", job, false);
    AddOperation(record);
    boost::thread* worker =
        StartWorkerThread(record.GetId(), job, &BackupEngine::RetrieveSnapshotImpl, record.GetId().Clone(),
                          LexicallyNormalPath(path).Clone(), archive.Clone(), backupType.Clone(), job);
    SetOperationThread(record, worker);
}

bool BackupEngine::ChooseSnapshot(const wxString& path, Job& job, wxString& backupType, wxString& archive)
{
    const wxString file = LexicallyNormalPath(path);
    const std::vector<Job> candidates = JobsHolding(file);
    if (candidates.empty()) {
        if (RequestPrompts::AskYesNoWithCurrent("The file you have selected does not belong to any current backup.\n"
                                                "Would you like to create a backup job for it?",
                                                "Error: Can't find any associated backup job."))
            CreateJobForPath(ParentFolder(file));
        return false;
    }
    job = candidates.back();
    if (candidates.size() > 1 && !PickAmong(candidates, job))
        return false;
    // Asked of the job the user settled on.
    if (IsOperationRunning(job))
        return false;
    // The backups offered are those listed: the user learns which are not.
    TellUnreadableBackups(job.GetTitle(), job.GetUnreadableBackups());
    const BackupCatalogue backups = job.GetBackups();
    if (backups.empty()) {
        TheLogger().AddNotification(
            wxString::Format("Could not find any snapshots associated with the job: \"%s\".", job.GetTitle()), true);
        return false;
    }
    const PickedBackup picked = BackupPicker::PickWithCurrent(backups, true);
    if (!picked.IsChosen())
        return false;
    backupType = picked.kind;
    archive = picked.archive;
    return true;
}

void BackupEngine::RetrieveSnapshotImpl(const wxString& operationId, const wxString& filePath,
                                        const wxString& zipPath, const wxString& backupType, Job& job)
{
    Logger* logger = &TheLogger();
    logger->HideLogDialog(&job);
    logger->SetStatusText("Retrieving snapshot..", &job);
    logger->Log("Determining snapshot type", &job);
    if (backupType == "Full")
        logger->Log("Snapshot type was: full", &job);
    else if (backupType == "Differential")
        logger->Log("Snapshot type was: differential", &job);

    SnapshotRestore restore(backupType, filePath, zipPath, &job);
    // Each box that tells how it ended is shown once its end is recorded: a
    // cut while the box is open leaves it listed as it ended.
    const SnapshotRestore::Outcome outcome = restore.Run();
    const auto tellEnd = [&restore, outcome] { restore.TellEnd(outcome); };
    switch (outcome) {
    case SnapshotRestore::Outcome::Saved:
        FinishOperation(operationId, job, wxString(), wxString(), tellEnd);
        return;
    case SnapshotRestore::Outcome::Missing: {
        InterfaceManager::SetJobStatus(job, JobStatusFailed);
        // Ended as a cancel, without interrupting this worker: it still
        // tells the user.
        BackupOperation record;
        const bool ended = TakeOperationById(operationId, record, false);
        if (ended)
            EndCancelled(record);
        logger->HideLogDialog(&job);
        if (ended)
            tellEnd();
        return;
    }
    case SnapshotRestore::Outcome::SaveCanceled:
        logger->Log("The snapshot was not saved.", &job);
        CancelOperationById(operationId);
        return;
    case SnapshotRestore::Outcome::NotSaved:
        EndOperationFailed(operationId, job, tellEnd);
        return;
    case SnapshotRestore::Outcome::UnknownKind:
        logger->Log(wxString::Format("The kind of the backup \"%s\" is not known: \"%s\".", zipPath, backupType),
                    &job);
        EndOperationFailed(operationId, job);
        return;
    }
}

void BackupEngine::CreateJobForPath(const wxString& path)
{
    const MainWindowAttention::OnTopScope onTop;
    MainWindowAttention::FlashActiveWindowWithCurrent();
    const wxString normal = path.empty() ? path : LexicallyNormalPath(path);
    Job job;
    wxString name;
    if (!normal.empty() && wxDirExists(normal)) {
        job.SetSource(normal);
        name = LastPathComponent(normal);
    } else {
        const wxString folder = ParentFolder(normal);
        job.SetSource(folder);
        name = LastPathComponent(WithoutTrailingSeparator(folder));
    }
    // A name that cannot be a title ("" for the root) is left for the user.
    if (IsValidJobTitle(name))
        job.SetTitle(name);
    // Written and listed as a new job of the main window is.
    Manager::Instance()->GetJobManager()->CreateJob(job);
}

bool BackupEngine::ServeViewSnapshotRequest()
{
    wxString path;
    if (!PopViewSnapshotRequest(path))
        return false;
    ShowSnapshots(path);
    return true;
}

bool BackupEngine::ServeCreateJobRequest()
{
    wxString path;
    if (!PopCreateJobRequest(path))
        return false;
    CreateJobForPath(path);
    return true;
}
