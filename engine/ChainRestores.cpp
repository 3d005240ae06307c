// The restores of differential and incremental backups: the chain of
// parents that each archive's manifest names is walked back to its full
// backup, that backup unpacked and every later step's changes applied,
// oldest first; the result is verified against the restored backup's
// checksums. The same rebuild, silent, gives an incremental backup its
// reference.

#include <set>
#include <string>
#include <vector>


#include <boost/thread/thread.hpp>
#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/ExtractZip.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/BackupChain.h"
#include "engine/ChangeRecords.h"
#include "engine/ProgressPulseScope.h"
#include "engine/TempFolderScope.h"
#include "jobs/JobEnums.h"

namespace {

// A longer chain than this is taken for a damaged one.
constexpr size_t kMaxChainLength = 10000;

const wxString kFull = "Full";
const wxString kDifferential = "Differential";
const wxString kIncremental = "Incremental";

// The backups that make up a chain, and where a parent may lie.
struct BackupChain {
    wxString full;                   // the full backup at its root
    std::vector<wxString> steps;     // newest first; steps[0] is the backup restored
    std::vector<wxString> stepTypes; // "Differential" or "Incremental", as steps
};

wxString BrokenChainText(const wxString& stepType, const wxString& parent, bool restoreText)
{
    if (stepType == kDifferential)
        return wxString::Format("Parent full backup: \"%s\" missing. %s", parent,
                                restoreText ? "Differential Backup Restore Failed." : "Backup Creation Failed.");
    return wxString::Format("Parent backup: \"%s\" missing. %s", parent,
                            restoreText ? "Incremental Backup Restore Failed." : "Backup Creation Failed.");
}

// Walks the parents of `archive` (of kind `type`) back to the full backup,
// iteratively. A parent that is missing, unreadable, of no known kind, or
// already met on the way is a broken chain.
BackupChain ResolveChain(const Job& job, const wxString& archive, const wxString& type, bool interactive)
{
    const ChainWalk walk(job, archive);
    BackupChain chain;
    chain.steps.push_back(archive);
    chain.stepTypes.push_back(type);
    std::set<std::string> visited{CanonicalPath(archive)};
    for (size_t depth = 0;; ++depth) {
        boost::this_thread::interruption_point();
        const wxString& current = chain.steps.back();
        const wxString recorded = BackupEngine::FindParentBackup(current);
        const wxString parent = walk.ResolveParent(recorded, current);
        const wxString broken = BrokenChainText(chain.stepTypes.back(), recorded, interactive && depth == 0);
        if (parent.empty())
            throw WorkerFailure(broken);
        if (!visited.insert(CanonicalPath(parent)).second || depth >= kMaxChainLength) {
            TheLogger().Log(wxString::Format("The chain of backups leads back to \"%s\" again.", parent), &job);
            throw WorkerFailure(broken);
        }
        const wxString parentType = BackupEngine::FindBackupType(parent);
        if (parentType == kFull) {
            chain.full = parent;
            return chain;
        }
        if (parentType != kDifferential && parentType != kIncremental)
            throw WorkerFailure(broken);
        chain.steps.push_back(parent);
        chain.stepTypes.push_back(parentType);
    }
}

[[noreturn]] void FailDamaged(const wxString& archive)
{
    throw WorkerFailure(wxString::Format("The backup \"%s\" could not be read whole.", archive),
                        WorkerFailure::Ending::Failed);
}

// Unpacks the chain's full backup into `folder` and applies every step but
// the newest, oldest first: the state of the restored backup's parent.
void RebuildParent(BackupEngine& engine, Job& job, const BackupChain& chain, const wxString& folder)
{
    if (!ExtractZipLogged(chain.full, folder, job))
        FailDamaged(chain.full);
    for (size_t i = chain.steps.size(); i-- > 1;) {
        if (!engine.AddChanges(chain.steps[i], folder, job, true))
            FailDamaged(chain.steps[i]);
    }
}

struct Verification {
    int damaged = 0;
};

// Checks every "File" record against the rebuilt folder. Names are shown
// as full paths (with the per-file progress texts) or as recorded.
Verification VerifyRecords(const ChangeRecords& records, const wxString& folder, Job& job, bool fullPaths)
{
    Logger* logger = &TheLogger();
    Verification result;
    logger->Log("Verifying restored backup.", &job);
    const int n = static_cast<int>(records.files.size());
    logger->SetProgressRange(n, &job);
    int k = 0;
    for (const ManifestFileRecord& file : records.files) {
        boost::this_thread::interruption_point();
        if (file.name == AppConstants::InfoFileName)
            continue;
        wxString path;
        const bool inside = JoinRecordedPath(folder, file.name, path);
        const wxString shown = fullPaths ? (inside ? path : folder + file.name) : file.name;
        if (fullPaths)
            logger->SetTaskText(wxString::Format("Verifying restored file: \"%s\"", shown), &job);
        if (file.checksum == kUnreadableChecksum) {
            logger->Log(wxString::Format("File \"%s\" was not backed up: it could not be read when the backup was "
                                         "made.",
                                         shown),
                        &job);
        } else if (inside && ChecksumsMatch(FileCrc32(path), file.checksum)) {
            logger->SetTaskText(wxString::Format("File \"%s\" restored successfully. Integrity verified.", shown),
                                &job);
        } else {
            logger->Log(wxString::Format("File \"%s\" restored successfully but its integrity could not be verified. "
                                         "Backup may have been corrupted or modified.",
                                         shown),
                        &job);
            ++result.damaged;
        }
        ++k;
        if (fullPaths)
            logger->SetStatusText(wxString::Format("Verified So Far: %d, Remaining: %d", k, n - k), &job);
        logger->SetProgressValue(k, &job);
    }
    return result;
}

[[noreturn]] void FailVerification(const wxString& kind, int damaged)
{
    throw WorkerFailure(wxString::Format("%s backup restore failed: %d file(s) could not be verified.", kind,
                                         damaged),
                        WorkerFailure::Ending::Failed);
}

// Extracts the archive into the scope's folder and reads its manifest.
// False when either cannot be read whole; a failure when no folder can be
// made.
bool ExtractWithManifest(const wxString& archive, TempFolderScope& scope, wxString& folder, wxXmlDocument& manifest,
                         const Job& job)
{
    folder = scope.GetPathOrFail("Restore");
    return ExtractZipLogged(archive, folder, job) && LoadXmlFile(folder + AppConstants::InfoFileName, manifest);
}

}  // namespace

bool BackupEngine::AddChanges(const wxString& zipPath, const wxString& folder, Job& job, bool reconstructOnly)
{
    TempFolderScope scope;
    wxString work;
    wxXmlDocument manifest;
    if (!ExtractWithManifest(zipPath, scope, work, manifest, job))
        return false;
    const ChangeRecords records = ReadChangeRecords(manifest);
    if (!ApplyChangeRecords(records, work, WithTrailingBackslash(folder), job, false))
        return false;
    if (reconstructOnly)
        return true;
    const Verification verified = VerifyRecords(records, WithTrailingBackslash(folder), job, false);
    if (verified.damaged > 0)
        FailVerification("Incremental", verified.damaged);
    return true;
}

bool BackupEngine::RestoreDifferentialBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                                 bool reconstructOnly, const wxString& destFolder)
{
    const bool interactive = !reconstructOnly;
    const wxString destination =
        interactive ? ChooseRestoreDestination(operationId, job, false) : WithTrailingBackslash(destFolder);
    if (destination.empty())
        return false;
    Logger* logger = &TheLogger();
    CheckWorkFolderOrFail("Differential backup restore");
    const BackupChain chain = ResolveChain(job, zipPath, kDifferential, interactive);
    if (interactive) {
        logger->Log("Differential backup restore beginning.", &job);
        logger->Log("Retrieving differential backup.", &job);
    }
    TempFolderScope scope;
    wxString work = scope.GetPathOrFail("Differential backup restore");
    const bool extracted =
        interactive ? ExtractBackupZip(zipPath, work, job) : ExtractZipLogged(zipPath, work, job);
    wxXmlDocument manifest;
    if (!extracted || !LoadXmlFile(work + AppConstants::InfoFileName, manifest))
        FailDamaged(zipPath);
    if (interactive)
        logger->PulseProgress(&job);
    const ChangeRecords records = ReadChangeRecords(manifest);
    RebuildParent(*this, job, chain, destination);
    if (interactive) {
        logger->Log("Restoring files to their state at the time of the differential backup: ", &job);
        logger->SetStatusText("Restoring differential backup.", &job);
    }
    if (!ApplyChangeRecords(records, work, destination, job, interactive))
        FailDamaged(zipPath);
    if (reconstructOnly)
        return true;

    const Verification verified = VerifyRecords(records, destination, job, true);
    if (verified.damaged > 0)
        FailVerification("Differential", verified.damaged);
    logger->Log("Restore from differential backup completed successfully.", &job);
    logger->SetStatusText("Restore from differential backup completed successfully.", &job);
    FinishOperation(operationId, job);
    return true;
}

bool BackupEngine::RestoreIncrementalBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                                bool reconstructOnly, const wxString& destFolder)
{
    const bool interactive = !reconstructOnly;
    ProgressPulseScope pulse(&job);
    Logger* logger = &TheLogger();
    if (interactive) {
        logger->PulseProgress(&job);
        logger->Log("Incremental backup restore beginning.", &job);
        logger->Log("Retrieving incremental backup.", &job);
    }
    const wxString destination =
        interactive ? ChooseRestoreDestination(operationId, job, true) : WithTrailingBackslash(destFolder);
    if (destination.empty())
        return false;
    if (interactive)
        logger->Log("Determining parent backup type.", &job);
    CheckWorkFolderOrFail("Incremental backup restore");
    const BackupChain chain = ResolveChain(job, zipPath, kIncremental, interactive);
    if (interactive) {
        logger->SetStatusText("Reconstructing parent backup.", &job);
        const wxString parentType = chain.steps.size() > 1 ? chain.stepTypes[1] : kFull;
        logger->Log(parentType == kFull           ? "Parent backup is full."
                    : parentType == kDifferential ? "Parent backup is differential."
                                                  : "Parent backup is incremental.",
                    &job);
        logger->Log("Reconstructing parent backup.", &job);
    }
    boost::this_thread::interruption_point();
    RebuildParent(*this, job, chain, destination);
    if (interactive)
        logger->Log("Parent backup reconstructed.", &job);
    if (!AddChanges(zipPath, destination, job, reconstructOnly))
        FailDamaged(zipPath);
    if (reconstructOnly)
        return true;
    logger->ResetProgress(&job);
    logger->Log("Restore from incremental backup completed successfully.", &job);
    logger->SetStatusText("Restore from incremental backup completed successfully.", &job);
    FinishOperation(operationId, job);
    return true;
}

void BackupEngine::RestoreDifferentialBackupFile(Job& job, const wxString& archive)
{
    StartRestore(job, BackupTypeDifferential, archive);
}

void BackupEngine::RestoreIncrementalBackupFile(Job& job, const wxString& archive)
{
    StartRestore(job, BackupTypeIncremental, archive);
}
