// Differential and incremental backups: the launchers on the GUI thread,
// the workers that take the reference backup's state and hand it with the
// source to the change detector, and the refresh of the job's catalogue
// from its backup folder.
//
// The reference is read in place from its chain of archives; only when the
// chain holds something that a rebuild on disk would handle otherwise (a
// damaged entry, a name or record it would refuse) is it rebuilt on disk in
// a work folder, which then reports the fault as it always did.

#include <mutex>
#include <vector>

#include <wx/xml/xml.h>

#include "core/ExtractZip.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupChain.h"
#include "engine/BackupEngine.h"
#include "engine/ComparisonEngine.h"
#include "engine/NotStoredLines.h"
#include "engine/ParallelDeflate.h"
#include "engine/ProgressPulseScope.h"
#include "engine/ReferenceTree.h"
#include "engine/TempFolderScope.h"
#include "engine/UnreadableBackups.h"
#include "jobs/BackupActions.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"

namespace {

void LogAndShow(const wxString& line, Job& job)
{
    TheLogger().Log(line, &job);
    TheLogger().SetStatusText(line, &job);
}

// The texts that differ between the two kinds.
struct ChangesKind {
    int type;
    const char* name;       // "Differential"
    const char* typeName;   // "Differential Backup"
};

const ChangesKind kDifferentialKind{BackupTypeDifferential, "Differential", "Differential Backup"};
const ChangesKind kIncrementalKind{BackupTypeIncremental, "Incremental", "Incremental Backup"};

// A fresh work folder of the scope; a failure when none can be made.
wxString WorkFolderOf(TempFolderScope& scope, const ChangesKind& kind)
{
    return scope.GetPathOrFail(wxString(kind.name) + " backup");
}

// A reference is taken by the rule that its restore will apply to it as a
// parent, so that the new backup's chain can always be rebuilt.
void CheckReference(const Job& job, const wxString& reference)
{
    if (!ChainWalk(job, reference).IsAcceptable(reference))
        throw WorkerFailure(wxString::Format(
            "The backup \"%s\" is not a regular file in the job's backup folder. Backup Creation Failed.", reference));
}

// The line that ends a backup that found no backup to build on: `none`,
// or, where one that cannot be read may be it, that one named with the
// system's reason. `kinds` are those it may build on, of "fdi".
wxString NoReferenceLine(const ChangesKind& kind, const Job& job, const wxString& kinds, const wxString& none)
{
    const UnreadableBackupList unreadable = FindUnreadableBackups(job, kinds);
    const UnreadableBackup* maybe = UnreadableMaybeNewer(unreadable, wxString());
    return wxString(kind.name) + " backup aborted: " + (maybe ? CannotBeReadLine(*maybe) : none);
}

// The state `chain` rebuilds, read in place, with the scope's folder as
// scratch space; null when it must be rebuilt on disk.
std::unique_ptr<ReferenceTree> ReferenceInPlace(const std::vector<wxString>& chain, TempFolderScope& scope,
                                                const ChangesKind& kind,
                                                const ReferenceTree::CheckProgress& progress = nullptr)
{
    if (chain.empty())
        return nullptr;
    return ReferenceTree::OfChain(chain, WorkFolderOf(scope, kind), DeflateThreadCount(), progress);
}

// Unpacks the full backup `archive` into `folder` as the reference, each
// entry it could not unpack logged with the reason. Fails the backup, naming
// the archive as unread only when reading it failed: a refused entry or a
// work folder that could not take the files is no fault of the archive.
void UnpackReference(const wxString& archive, const wxString& folder, const Job& job)
{
    ZipExtraction extraction;
    if (BackupEngine::ExtractBackupZip(archive, folder, job, &extraction))
        return;
    throw WorkerFailure(wxString::Format(extraction.ReadFailed()
                                             ? "The backup \"%s\" could not be read whole. Backup Creation Failed."
                                             : "The backup \"%s\" could not be unpacked. Backup Creation Failed.",
                                         archive));
}

// Compares `root` with the reference and writes the archive; returns what
// it could not read and left out (empty when nothing).
wxString CompareAndSave(Job& job, std::unique_ptr<ReferenceTree> referenceTree, const wxString& root,
                        const ChangesKind& kind, const wxString& reference)
{
    // The reference may have been found beside a moved archive: the new one
    // still goes into the job's backup folder.
    BackupEngine::MakeBackupFolderOrFail(job, kind.type);
    TempFolderScope second;
    const wxString work = WorkFolderOf(second, kind);
    ComparisonEngine engine(std::move(referenceTree), root, kind.type, &job);
    engine.SetTempFolder(work);
    engine.parentBackup = reference;
    if (!engine.Run())
        throw WorkerFailure(wxString::Format("%s backup failed: %s", kind.name, engine.GetFailure()));
    return engine.GetNotStored();
}

// The listed jobs equal to `job` take the catalogue found in its folder.
void RescanListedJobs(const Job& job)
{
    Job scanned = job;
    BackupEngine::RescanBackupFolder(scanned);
    JobManager* jobs = Manager::Instance()->GetJobManager();
    std::lock_guard<std::recursive_mutex> lock(jobs->GetJobListLock());
    jobs->ForEachListedJob([&](Job& listed) {
        if (listed == job)
            listed.GetBackups() = scanned.GetBackups();
    });
}

}  // namespace

void BackupEngine::CreateDifferentialBackup(const Job& requested)
{
    StartChangesBackup(requested, BackupTypeDifferential);
}

void BackupEngine::CreateIncrementalBackup(const Job& requested)
{
    StartChangesBackup(requested, BackupTypeIncremental);
}

void BackupEngine::StartChangesBackup(const Job& requested, int type)
{
    if (IsOperationRunning(requested) || FailsForDestination(requested, type))
        return;
    const ChangesKind& kind = type == BackupTypeDifferential ? kDifferentialKind : kIncrementalKind;
    Job job = requested;
    BackupOperation record(kind.typeName, job, true);
    if (FailsForSource(record, job, type))
        return;
    TheLogger().Log("Performing pre-backup actions.", &job);
    RunPreBackupActions(job);

    if (job.GetUseVss()) {
        // The worker starts once the helper has made the shadow copy.
        TheLogger().Log("Creating shadow copy.", &job);
        AddOperation(record);
        RequestShadowCopy(record, job, kind.typeName);
        return;
    }
    AddOperation(record);
    boost::thread* worker =
        StartWorkerThread(record.GetId(), job,
                          type == BackupTypeDifferential ? &BackupEngine::CreateDifferentialBackupImpl
                                                         : &BackupEngine::CreateIncrementalBackupImpl,
                          record.GetId().Clone(), job, job.GetSource().Clone());
    SetOperationThread(record, worker);
}

wxString BackupEngine::FindMostRecentFullBackup(const Job& job)
{
    return FindMostRecentBackup(job, "Full", false);
}

void BackupEngine::CreateDifferentialBackupImpl(const wxString& operationId, Job& job, const wxString& root)
{
    const ChangesKind& kind = kDifferentialKind;
    TheLogger().Log("Differential backup beginning.", &job);
    // Its archives are not found while the destination is away.
    FailIfNoDestination(job, kind.type);
    CheckWorkFolderOrFail("Differential backup");
    const wxString reference = FindMostRecentFullBackup(job);
    if (reference.empty())
        throw WorkerFailure(NoReferenceLine(kind, job, "f", "No recent full backups found."));
    CheckReference(job, reference);
    TheLogger().Log("Analyzing the last full backup.", &job);
    TempFolderScope first;
    std::unique_ptr<ReferenceTree> referenceTree =
        ReferenceInPlace({reference}, first, kind, [&job](size_t, size_t entry, size_t entries, const wxString& name) {
            if (entry == 0)
                TheLogger().SetProgressRange(static_cast<int>(entries), &job);
            TheLogger().SetTaskText(wxString::Format("Analyzed: \"%s\".", name), &job);
            TheLogger().SetStatusText(wxString::Format("Analyzed: %d", static_cast<int>(entry) + 1), &job);
            TheLogger().SetProgressValue(static_cast<int>(entry) + 1, &job);
        });
    if (!referenceTree) {
        const wxString referenceFolder = WorkFolderOf(first, kind);
        UnpackReference(reference, referenceFolder, job);
        referenceTree = ReferenceTree::OfFolder(referenceFolder, job);
    }
    TheLogger().SetTaskText("Analyzing the Job source. Detecting changes made.", &job);
    const wxString leftOut = CompareAndSave(job, std::move(referenceTree), root, kind, reference);
    TheLogger().SetTaskText("Analysis complete. Finalizing backup.", &job);
    // The catalogue is whole before the operation ends: a backup started
    // the moment this one ends must not see it replaced under its feet.
    RescanListedJobs(job);
    FinishOperation(operationId, job, CompletedLine(kDifferentialType, !leftOut.empty()), leftOut);
}

void BackupEngine::CreateIncrementalBackupImpl(const wxString& operationId, Job& job, const wxString& root)
{
    const ChangesKind& kind = kIncrementalKind;
    LogAndShow("Incremental backup beginning.", job);
    FailIfNoDestination(job, kind.type);
    CheckWorkFolderOrFail("Incremental backup");
    TheLogger().Log("Analyzing the most recent backup.", &job);
    TheLogger().PulseProgress(&job);
    const wxString recent = FindMostRecentBackup(job, wxString(), true);
    TheLogger().ResetProgress(&job);
    if (recent.empty()) {
        const wxString line = NoReferenceLine(kind, job, "fdi", "Could not determine the most recent backup.");
        TheLogger().SetStatusText(line, &job);
        throw WorkerFailure(line);
    }
    const wxString recentType = FindBackupType(recent);
    if (recentType != "Full" && recentType != "Differential" && recentType != "Incremental") {
        const wxString line = "Incremental backup aborted: Could not determine the most recent backup's type.";
        TheLogger().SetStatusText(line, &job);
        throw WorkerFailure(line);
    }
    CheckReference(job, recent);
    TheLogger().ResetProgress(&job);
    TheLogger().SetTaskText("Reconstructing the most recent backup.", &job);
    TheLogger().Log("Reconstructing the most recent backup.", &job);

    TempFolderScope first;
    std::unique_ptr<ReferenceTree> referenceTree;
    {
        ProgressPulseScope pulse(&job);
        TheLogger().SetStatusText(recentType == "Differential"  ? "The last backup was a differential backup."
                                  : recentType == "Incremental" ? "The last backup was an incremental backup."
                                                                : "The last backup was a full backup.",
                                  &job);
        std::vector<wxString> chain;
        if (ArchivesOfChain(job, recent, chain))
            referenceTree = ReferenceInPlace(chain, first, kind);
        if (!referenceTree) {
            const wxString referenceFolder = WorkFolderOf(first, kind);
            if (recentType == "Differential") {
                RestoreDifferentialBackupImpl(operationId, job, recent, true, referenceFolder);
            } else if (recentType == "Incremental") {
                RestoreIncrementalBackupImpl(operationId, job, recent, true, referenceFolder);
            } else {
                UnpackReference(recent, referenceFolder, job);
            }
            referenceTree = ReferenceTree::OfFolder(referenceFolder, job);
        }
    }
    const wxString leftOut = CompareAndSave(job, std::move(referenceTree), root, kind, recent);
    RescanListedJobs(job);
    FinishOperation(operationId, job, CompletedLine(kIncrementalType, !leftOut.empty()), leftOut);
}

void BackupEngine::RescanBackupFolder(Job& job)
{
    Job scanned;
    for (const wxString& archive : ListBackupArchives(job.GetBackupFolder())) {
        wxXmlDocument manifest;
        if (!LoadManifestHeader(archive, manifest))
            continue;
        const BackupHeader header = HeaderOfManifest(manifest);
        wxDateTime created = header.created;
        if (!created.IsValid()) {
            created = wxDateTime::Now();
            created.SetMillisecond(0);
        }
        scanned.AddBackup(created, archive, header.type);
    }
    job.GetBackups() = scanned.GetBackups();
}
