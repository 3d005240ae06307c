// The restores of differential and incremental backups: the chain of
// parents that each archive's manifest names is walked back to its full
// backup; the point the restored backup stands for is worked out from the
// chain's records (engine/ChainPoint.h) and each of its files written once
// into the chosen folder, leaving everything else there as it was; the
// result is verified against the restored backup's checksums. The same
// rebuild, silent, gives an incremental backup its reference.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>
#include <wx/log.h>

#include "core/AppConstants.h"
#include "core/ExtractZip.h"
#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "engine/BackupEngine.h"
#include "engine/BackupChain.h"
#include "engine/BackupHeaderCache.h"
#include "engine/ChainPoint.h"
#include "engine/ChainPointWriter.h"
#include "engine/ChangeRecords.h"
#include "engine/Checksums.h"
#include "engine/ParallelChecksums.h"
#include "engine/ParallelDeflate.h"
#include "engine/ProgressPulseScope.h"
#include "engine/RestoreFailures.h"
#include "engine/TempFolderScope.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobEnums.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

// The backups that make up a chain, and where a parent may lie.
struct BackupChain {
    wxString full;                   // the full backup at its root
    std::vector<wxString> steps;     // newest first; steps[0] is the backup restored
    std::vector<wxString> stepTypes; // "Differential" or "Incremental", as steps
};

wxString BrokenChainText(const wxString& stepType, const wxString& parent, bool restoreText)
{
    if (stepType == kDifferentialType)
        return wxString::Format("Parent full backup: \"%s\" missing. %s", parent,
                                restoreText ? "Differential Backup Restore Failed." : "Backup Creation Failed.");
    return wxString::Format("Parent backup: \"%s\" missing. %s", parent,
                            restoreText ? "Incremental Backup Restore Failed." : "Backup Creation Failed.");
}

// The backup a restore or a rebuild starts from is not there.
wxString MissingBackupText(const wxString& type, const wxString& archive, bool restoreText)
{
    return wxString::Format("%s backup: \"%s\" missing. %s", type, archive,
                            restoreText ? type + " Backup Restore Failed." : wxString("Backup Creation Failed."));
}

// Walks the parents of `archive` (of kind `type`) back to the full backup,
// iteratively. Only what is not there is called missing: a backup on the
// way, the restored one too, that is there but cannot be read is named with
// the system's reason, one whose kind cannot be read as damaged. A parent
// that is not there (or not where parents are taken from), of no known
// kind, or already met on the way is a broken chain.
BackupChain ResolveChain(const Job& job, const wxString& archive, const wxString& type, bool interactive)
{
    const ChainWalk walk(job, archive);
    BackupChain chain;
    chain.steps.push_back(archive);
    chain.stepTypes.push_back(type);
    if (IsNotThere(archive))
        throw WorkerFailure(MissingBackupText(type, archive, interactive));
    std::set<std::string> visited{CanonicalPath(archive)};
    // Each step's header read once: as a parent, then for its own parent.
    BackupHeaderCache headers;
    for (size_t depth = 0;; ++depth) {
        boost::this_thread::interruption_point();
        const wxString& current = chain.steps.back();
        const wxString recorded = headers.Of(current).parent;
        // A lookup that found nothing: the archive may not be readable at
        // all, or not whole.
        if (recorded.empty())
            FailIfBackupNotReadWhole(current, headers.Of(current));
        const wxString parent = walk.ResolveParent(recorded, current);
        const wxString broken = BrokenChainText(chain.stepTypes.back(), recorded, interactive && depth == 0);
        if (parent.empty()) {
            walk.FailIfParentCannotBeLookedAt(recorded, current);
            throw WorkerFailure(broken);
        }
        if (!visited.insert(CanonicalPath(parent)).second || depth >= kLongestChain) {
            TheLogger().Log(wxString::Format("The chain of backups leads back to \"%s\" again.", parent), &job);
            throw WorkerFailure(broken);
        }
        const wxString parentType = headers.Of(parent).type;
        if (parentType == kFullType) {
            chain.full = parent;
            return chain;
        }
        if (parentType.empty())
            FailIfBackupNotReadWhole(parent, headers.Of(parent));
        if (!IsChangesType(parentType))
            throw WorkerFailure(broken);
        chain.steps.push_back(parent);
        chain.stepTypes.push_back(parentType);
    }
}

// The archives of the chain, the full backup first, the restored one last.
std::vector<wxString> OldestFirst(const BackupChain& chain)
{
    std::vector<wxString> archives{chain.full};
    archives.insert(archives.end(), chain.steps.rbegin(), chain.steps.rend());
    return archives;
}

// The files of the point that could not be written or had, the manifest
// left out: those that the restored backup's records leave out (a damaged
// or made-up chain adds them) are what remains once the records took
// theirs.
std::set<std::string> FailedFiles(const PointWriting& writing)
{
    std::set<std::string> failed = writing.notWritten;
    failed.insert(writing.damaged.begin(), writing.damaged.end());
    failed.erase(platform::BytesOfName(AppConstants::InfoFileName));
    return failed;
}

// Counts the failed files that no record named, so that no failure goes
// uncounted. Those written are not counted as restored: no record verifies
// them.
void CountUnrecordedFailures(const PointWriting& writing, const std::set<std::string>& unrecorded,
                             RestoreCounts& counts)
{
    for (const std::string& key : unrecorded)
        ++(writing.notWritten.count(key) ? counts.notWritten : counts.damaged);
}

// A "File" record of the restored backup as the folder is checked against
// it.
struct CheckedRecord {
    wxString name;
    std::string key;
    bool inside = false;  // its name lands inside the folder (key)
    size_t readIndex = SIZE_MAX;  // where its file's checksum is read, when it is
};

// Checks every "File" record of the restored backup against the folder; a
// file that was not written, or whose data could not be had, was named
// already and is only counted, also where the records leave it out. Names
// are shown as full paths (with the per-file progress texts) or as
// recorded. The files are read on every core, a little ahead of the order
// in which they are reported.
RestoreCounts VerifyRecords(const ChainPoint& point, const PointWriting& writing, const wxString& folder, Job& job,
                            bool fullPaths)
{
    Logger* logger = &TheLogger();
    RestoreCounts result;
    const ChainPoint::FileRecords& records = point.Records();
    const int n = static_cast<int>(records.names.size());
    logger->SetProgressRange(n, &job);
    std::set<std::string> unrecorded = FailedFiles(writing);
    std::vector<CheckedRecord> checked(records.names.size());
    std::vector<std::string> toRead;
    for (size_t i = 0; i < records.names.size(); ++i) {
        CheckedRecord& record = checked[i];
        record.name = platform::NameOfBytes(records.names[i]);
        record.inside = ChainPoint::KeyOfBytes(records.names[i], static_cast<char>(kPathSeparator), record.key);
        if (record.inside && record.name != AppConstants::InfoFileName &&
            wxString::FromUTF8(records.checksums[i]) != kUnreadableChecksum && !writing.notWritten.count(record.key) &&
            !writing.damaged.count(record.key) && point.Files().count(record.key)) {
            record.readIndex = toRead.size();
            toRead.push_back(NativePath(folder + ChainPoint::PathOfKey(record.key)));
        }
    }
    ParallelChecksums read(std::move(toRead), DeflateThreadCount());
    int k = 0;
    for (size_t i = 0; i < records.names.size(); ++i) {
        boost::this_thread::interruption_point();
        const CheckedRecord& record = checked[i];
        const wxString checksum = wxString::FromUTF8(records.checksums[i]);
        if (record.name == AppConstants::InfoFileName)
            continue;
        if (record.inside)
            unrecorded.erase(record.key);
        const wxString path = record.inside ? folder + ChainPoint::PathOfKey(record.key) : folder + record.name;
        const wxString shown = fullPaths ? path : record.name;
        if (fullPaths)
            logger->SetTaskText(wxString::Format("Verifying restored file: \"%s\"", shown), &job);
        uint32_t crc = 0;
        if (checksum == kUnreadableChecksum) {
            logger->Log(wxString::Format("File \"%s\" was not backed up: it could not be read when the backup was "
                                         "made.",
                                         shown),
                        &job);
            ++result.notBackedUp;
        } else if (writing.notWritten.count(record.key)) {
            ++result.notWritten;
        } else if (writing.damaged.count(record.key)) {
            ++result.damaged;
        } else if (record.readIndex == SIZE_MAX) {
            logger->Log(wxString::Format("File \"%s\" is missing from the restored backup.", shown), &job);
            ++result.missing;
        } else if (ChecksumsMatch(read.Take(record.readIndex, crc) ? wxString(Crc32ToHex(crc))
                                                                    : wxString(kUnreadableChecksum),
                                  checksum)) {
            logger->SetTaskText(wxString::Format("File \"%s\" restored successfully. Integrity verified.", shown),
                                &job);
            ++result.restored;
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
    CountUnrecordedFailures(writing, unrecorded, result);
    return result;
}

// The work folder a silent rebuild writes into.
void MakeWorkDestination(const wxString& destination)
{
    wxLogNull quiet;
    if (!platform::MakeFolders(destination, 0777))
        throw WorkerFailure(WriteProblem(destination, destination, true, errno));
}

// What a restore that could not write into its folder writes: none of the
// point's files.
PointWriting NothingWritten(const ChainPoint& point)
{
    PointWriting writing;
    for (const auto& [key, file] : point.Files())
        (file.damaged ? writing.damaged : writing.notWritten).insert(key);
    return writing;
}

// The archives of the chain that could not be read whole: while the point
// was worked out or while it was written.
std::set<size_t> UnreadArchives(const ChainPoint& point, const PointWriting& writing)
{
    std::set<size_t> unread = point.UnreadArchives();
    unread.insert(writing.unreadArchives.begin(), writing.unreadArchives.end());
    return unread;
}

// Says which archives could not be read whole, where reading one failed.
void LogUnreadArchives(const ChainPoint& point, const PointWriting& writing, const Job& job)
{
    for (size_t archive : UnreadArchives(point, writing))
        TheLogger().Log(NotReadWholeLine(point.ArchivePath(archive)), &job);
}

// A silent rebuild that could not be made exactly fails: a backup made
// against it would record false changes.
void FailInexactRebuild(const ChainPoint& point, const PointWriting& writing)
{
    if (!point.HadProblems() && writing.notWritten.empty() && writing.damaged.empty())
        return;
    const std::set<size_t> unread = UnreadArchives(point, writing);
    const size_t newest = point.ArchiveCount() - 1;
    throw WorkerFailure(unread.empty() ? wxString::Format("The state of the backup \"%s\" could not be rebuilt.",
                                                          point.ArchivePath(newest))
                                       : NotReadWholeLine(point.ArchivePath(*unread.begin())));
}

// Ends an interactive restore that did not restore everything: the counts,
// which add up to the backup's files, in the last line, and the operation
// Failed.
[[noreturn]] void FailRestore(const wxString& kind, const RestoreCounts& counts)
{
    throw WorkerFailure(RestoreFailedLine(kind, counts));
}

// A folder of the point that could not be made, or a flush after which
// what was written may not be on the disk, fails the restore too, though no
// file counts it; after such a flush the last line calls no file restored.
void FailIncompleteRestore(const wxString& kind, const ChainPoint& point, const PointWriting& writing,
                           bool flushed, RestoreCounts counts)
{
    counts.onDisk = flushed;
    if (!counts.AllRestored() || point.HadProblems() || writing.foldersNotMade > 0 || !flushed)
        FailRestore(kind, counts);
}

// Works out the point of the chain and writes it into `destination`; in
// interactive mode also verifies it and, unless everything was restored,
// fails the operation with the counts.
void RestorePoint(const BackupChain& chain, const wxString& destination, Job& job, bool interactive,
                  const wxString& kind, const std::function<void()>& beforeWriting)
{
    const ChainPoint point(OldestFirst(chain), destination, job);
    if (beforeWriting)
        beforeWriting();
    if (!interactive) {
        MakeWorkDestination(destination);
        const PointWriting writing = WriteChainPoint(point, destination, job, false);
        LogUnreadArchives(point, writing, job);
        FailInexactRebuild(point, writing);
        return;
    }
    platform::RestoredRoot root;
    root.recorded = point.SourceFolderStamp();
    const wxString unusable = MakeRestoreFolder(destination, &root);
    if (!unusable.empty()) {
        TheLogger().Log(unusable, &job);
        FailRestore(kind, VerifyRecords(point, NothingWritten(point), destination, job, false));
    }
    platform::FileSystemFlush flush(destination);
    root.flush = &flush;
    RemovePartialFilesOfRestore(destination, point.Folders());
    const PointWriting writing = WriteChainPoint(point, destination, job, true, root);
    LogUnreadArchives(point, writing, job);
    const bool flushed = FlushRestoredFiles(flush, job);
    TheLogger().Log("Verifying restored backup.", &job);
    const RestoreCounts counts = VerifyRecords(point, writing, destination, job, kind == kDifferentialType);
    FailIncompleteRestore(kind, point, writing, flushed, counts);
}

}  // namespace

// A restore's failure shows in the status line too.
bool BackupEngine::RestoreDifferentialBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                                 bool reconstructOnly, const wxString& destFolder)
try {
    const bool interactive = !reconstructOnly;
    const wxString destination =
        interactive ? ChooseRestoreDestination(operationId, job, false) : WithTrailingBackslash(destFolder);
    if (destination.empty())
        return false;
    Logger* logger = &TheLogger();
    // The manifests that lead to the chain's parents are read there.
    CheckWorkFolderOrFail("Differential backup restore");
    const BackupChain chain = ResolveChain(job, zipPath, kDifferentialType, interactive);
    if (interactive) {
        logger->Log("Differential backup restore beginning.", &job);
        logger->Log("Retrieving differential backup.", &job);
    }
    RestorePoint(chain, destination, job, interactive, kDifferentialType, [&] {
        if (!interactive)
            return;
        logger->PulseProgress(&job);
        logger->Log("Restoring files to their state at the time of the differential backup: ", &job);
        logger->SetStatusText("Restoring differential backup.", &job);
    });
    if (reconstructOnly)
        return true;
    FinishOperation(operationId, job, "Restore from differential backup completed successfully.");
    return true;
} catch (const WorkerFailure& failure) {
    if (!reconstructOnly)
        ShowFailureInStatusLine(failure, job);
    throw;
}

bool BackupEngine::RestoreIncrementalBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                                bool reconstructOnly, const wxString& destFolder)
try {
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
    const BackupChain chain = ResolveChain(job, zipPath, kIncrementalType, interactive);
    if (interactive) {
        logger->SetStatusText("Reconstructing parent backup.", &job);
        const wxString parentType = chain.steps.size() > 1 ? chain.stepTypes[1] : kFullType;
        logger->Log(parentType == kFullType           ? "Parent backup is full."
                    : parentType == kDifferentialType ? "Parent backup is differential."
                                                  : "Parent backup is incremental.",
                    &job);
        logger->Log("Reconstructing parent backup.", &job);
    }
    boost::this_thread::interruption_point();
    RestorePoint(chain, destination, job, interactive, kIncrementalType, [&] {
        if (interactive)
            logger->Log("Parent backup reconstructed.", &job);
    });
    if (reconstructOnly)
        return true;
    logger->ResetProgress(&job);
    FinishOperation(operationId, job, "Restore from incremental backup completed successfully.");
    return true;
} catch (const WorkerFailure& failure) {
    if (!reconstructOnly)
        ShowFailureInStatusLine(failure, job);
    throw;
}

void BackupEngine::RestoreDifferentialBackupFile(Job& job, const wxString& archive)
{
    StartRestore(job, BackupTypeDifferential, archive);
}

void BackupEngine::RestoreIncrementalBackupFile(Job& job, const wxString& archive)
{
    StartRestore(job, BackupTypeIncremental, archive);
}
