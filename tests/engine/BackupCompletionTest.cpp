// A backup says it completed only once it is catalogued, and any operation
// says how it ended only once its end is recorded in its marker. Whatever
// moment of its end a power cut comes at, the next start finds a log and a
// past operation that agree: either cut off (no completion line, the line
// of an operation cut off last, listed Failed, as its job's row shows it)
// or ended (its last line as it ended, listed so); never a log that says
// both. A catalogue that cannot take the backup fails it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>

#include <wx/filename.h>
#include <wx/thread.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupOperation.h"
#include "engine/CutOffOperations.h"
#include "engine/LeftoverCleanup.h"
#include "engine/OperationTrace.h"
#include "platform/AtomicFile.h"
#include "support/DiskFlushes.h"
#include "support/EventLoop.h"
#include "support/MountNamespace.h"
#include "support/WaitLimits.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

// A folder's regular files by name, with their bytes.
using FolderFiles = std::map<std::string, std::string>;

FolderFiles FilesIn(const wxString& folder)
{
    FolderFiles files;
    for (const auto& [name, size] : quorvel::test::DiskFlushes::EntriesOf(folder)) {
        if (size >= 0)
            files[name] = ReadBytes(folder + wxString::FromUTF8(name));
    }
    return files;
}

void PutBack(const wxString& folder, const FolderFiles& files)
{
    RemoveTree(folder.ToStdString());
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    for (const auto& [name, bytes] : files)
        WriteBytes(folder + wxString::FromUTF8(name), bytes);
}

bool SaysItCompleted(const std::string& log)
{
    return log.find(" backup completed ") != std::string::npos;
}

// The log's last line, without its line end.
std::string LastLineOf(const std::string& log)
{
    const std::string lines = log.size() >= 2 && log.compare(log.size() - 2, 2, "\r\n") == 0
                                  ? log.substr(0, log.size() - 2)
                                  : log;
    const size_t start = lines.rfind("\r\n");
    return start == std::string::npos ? lines : lines.substr(start + 2);
}

// What a power cut at one moment of a backup's end leaves of what the next
// start reads: the markers of running operations and the job's logs. The
// operation's log holds at worst every line logged so far: its trace
// writes them as they come, about once a second.
struct Moment {
    wxString what;
    std::string logged;
    FolderFiles markers;
    FolderFiles logs;
    bool catalogued = false;
    // The operation's end has flushed its log to disk whole.
    bool logFlushed = false;
};

class BackupCompletionTest : public RequestsFixture {
protected:
    // The statuses of the job's past operations as their list shows them,
    // in order.
    static std::vector<wxString> PastStatuses(const Job& job)
    {
        std::vector<wxString> statuses;
        RecentIndexCleaner index(BackupOperation::JobLogFolder(job));
        for (const PastOperationRow& row : index.Fill(LogCleanupLimits{}, wxDateTime::Now()))
            statuses.push_back(row.status);
        return statuses;
    }

    static std::string LoggedSoFar(const Job& job)
    {
        const LogLines lines = Manager::Instance()->GetLogger()->GetSavedLines(&job);
        std::string bytes;
        for (size_t i = 0; i < lines.Count(); ++i)
            bytes += std::string(lines.Utf8(i)) + "\r\n";
        return bytes;
    }

    static bool CatalogueLists(const Job& job, const wxString& archive)
    {
        const wxString catalogue = job.GetBackupsListFolder() + "Backups.qvpb";
        return wxFileExists(catalogue) && ReadBytes(catalogue).find(archive.AfterLast('/').utf8_string()) !=
                                              std::string::npos;
    }

    static bool IsIn(const wxString& path, const wxString& folder)
    {
        return path == folder.BeforeLast('/') || path.StartsWith(folder);
    }
};

}  // namespace

TEST_F(BackupCompletionTest, APowerCutBeforeABackupIsCataloguedLeavesALogThatDoesNotSayItCompleted)
{
    const Job job = ListedJob("PC", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "letter.txt", "Dear reader");
    const wxString backupFolder = BackupFolderOf(job);
    for (const int type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
        const wxString kind = BackupEngine::GetBackupTypeName(type);
        SCOPED_TRACE(kind.utf8_string());
        WriteBytes(job.GetSource() + "letter.txt", "Dear reader, " + kind.utf8_string());
        std::mutex mutex;
        std::vector<Moment> moments;
        wxString archive;
        {
            platform::DiskSyncWatch watch([&](const wxString& path, bool folder) {
                Moment moment;
                if (folder && IsIn(path, backupFolder))
                    moment.what = "the archive named";
                else if (IsIn(path, job.GetBackupsListFolder()))
                    moment.what = folder ? "the catalogue written" : "the catalogue being written";
                else
                    return;
                moment.logged = LoggedSoFar(job);
                moment.markers = FilesIn(OperationTrace::MarkersFolder());
                moment.logs = FilesIn(BackupOperation::JobLogFolder(job));
                std::lock_guard<std::mutex> lock(mutex);
                moments.push_back(moment);
            });
            archive = BackUp(job, type);
        }
        ASSERT_FALSE(archive.empty());
        ASSERT_TRUE(CatalogueLists(job, archive));
        std::vector<wxString> seen;
        for (const Moment& moment : moments)
            seen.push_back(moment.what);
        for (const char* expected : {"the archive named", "the catalogue being written", "the catalogue written"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), expected), seen.end()) << expected;

        for (const Moment& moment : moments) {
            SCOPED_TRACE(moment.what.utf8_string());
            EXPECT_FALSE(SaysItCompleted(moment.logged)) << moment.logged;
            ASSERT_EQ(moment.markers.size(), 1u) << "the operation runs";
            // The next start after a cut at that moment.
            PutBack(OperationTrace::MarkersFolder(), moment.markers);
            PutBack(BackupOperation::JobLogFolder(job), moment.logs);
            OperationTrace::Marker marker;
            ASSERT_TRUE(OperationTrace::ReadMarker(OperationTrace::MarkersFolder() + wxString::FromUTF8(
                                                                                         moment.markers.begin()->first),
                                                   marker));
            WriteBytes(marker.logFile, moment.logged);
            Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusEnabled);
            const size_t notificationsBefore = Notifications().size();

            EXPECT_EQ(ReportCutOffOperations(), 1);

            const std::string log = ReadBytes(marker.logFile);
            EXPECT_FALSE(SaysItCompleted(log)) << log;
            EXPECT_EQ(LastLineOf(log), kCutOffLogLine) << log;
            ASSERT_FALSE(PastStatuses(job).empty());
            EXPECT_EQ(PastStatuses(job).back(), "Failed");
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            ASSERT_EQ(Notifications().size(), notificationsBefore + 1);
            EXPECT_EQ(Notifications().back(),
                      kind + " Creation of \"PC\" did not finish: Quorvel ended before it was done.");
        }
    }
}

// Every kind of operation, as it ends in every way it can (completed,
// completed with warnings, failed, canceled), its end cut at each flush to
// disk it makes (the moments where what is on disk changes), with its log
// as on disk then, holding every line logged so far, or lost (until the end
// flushes it whole): the next start lists it cut off or as it ended, and
// its log and its job's row agree. Once its log is flushed whole it is
// never called cut off: its end is recorded before.
TEST_F(BackupCompletionTest, APowerCutAtAnyMomentOfAnOperationsEndLeavesALogAndARowThatAgree)
{
    const Job job = ListedJob("PC", ComparisonCrc32Checksum);
    const wxString source = job.GetSource();
    wxString full, differential, incremental;
    // Each runs its operation to its end; false when it did not run as
    // meant.
    const auto backUp = [&](int type, wxString& archive) {
        WriteBytes(source + "letter.txt", "Dear reader, " + std::to_string(type));
        archive = BackUp(job, type);
        return !archive.empty();
    };
    // A file found by the backup is gone when it is to be read.
    const auto backUpWithWarnings = [&](int type, wxString& archive) {
        WriteBytes(source + "vanishing.txt", "here at first, " + std::to_string(type));
        LogWindowOf(job)->onLine = [&](const wxString& line) {
            if (line == "Found: \"vanishing.txt\"." || line == "Generating backup information.")
                wxRemoveFile(source + "vanishing.txt");
        };
        const bool made = backUp(type, archive);
        LogWindowOf(job)->onLine = nullptr;
        return made && StatusOf(job) == JobStatusWarnings;
    };
    const auto backUpWithoutSource = [&](int type) {
        const wxString away = WithoutTrailingSeparator(source) + ".away";
        if (!wxRenameFile(WithoutTrailingSeparator(source), away))
            return false;
        const bool made = !BackUp(job, type).empty();
        return wxRenameFile(away, WithoutTrailingSeparator(source)) && !made;
    };
    // The user cancels the backup while its worker runs (held at its first
    // line until the cancel has taken its record).
    const auto backUpCancelled = [&](int type) {
        std::atomic<bool> held{false};
        LogWindowOf(job)->onLine = [&](const wxString&) {
            if (wxIsMainThread() || held.exchange(true))
                return;
            const auto limit = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
            while (engine->GetActiveOperationCount() != 0 && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        StartBackup(*engine, job, type);
        const bool ran = quorvel::test::RunEventLoopUntil([&] { return held.load(); });
        engine->CancelJobOperation(job);
        const bool idle = WaitForIdle();
        LogWindowOf(job)->onLine = nullptr;
        return ran && idle;
    };
    const auto restore = [&](int type, const wxString& archive) {
        return wxDirExists(Restore(job, type, archive));
    };
    // Where the point has a file, the folder holds a folder: not replaced.
    int clashes = 0;
    const auto restoreOverAFolder = [&](int type, const wxString& archive) {
        const wxString folder = PathOf(wxString::Format("clash-%d", ++clashes));
        if (!wxFileName::Mkdir(folder + "/PC/letter.txt", 0700, wxPATH_MKDIR_FULL))
            return false;
        Restore(job, type, archive, folder);
        return StatusOf(job) == JobStatusFailed;
    };
    // The folder dialog is cancelled.
    const auto restoreCancelled = [&](int type, const wxString& archive) {
        prompts.folder = wxString();
        StartRestore(job, type, archive);
        return WaitForIdle();
    };
    // Saved to `target`; empty when the save dialog is cancelled.
    const auto snapshotTo = [&](const wxString& target) {
        picker.pick = incremental;
        requestPrompts.saveTo = target;
        engine->ShowSnapshots(source + "letter.txt");
        return WaitForIdle();
    };
    const wxString completed = "Completed Successfully";
    const wxString warned = "Completed with Warnings";
    const wxString failed = "Failed";
    const wxString canceled = "Canceled";
    const struct {
        const char* execution;
        wxString ended;
        std::function<bool()> run;
        // The line that says how it ended; none for an end that logs no
        // line of its own.
        const char* endLine;
    } operations[] = {
        {"Full Backup Creation", completed, [&] { return backUp(BackupTypeFull, full); },
         "Full backup completed successfully."},
        {"Differential Backup Creation", completed, [&] { return backUp(BackupTypeDifferential, differential); },
         "Differential backup completed successfully."},
        {"Incremental Backup Creation", completed, [&] { return backUp(BackupTypeIncremental, incremental); },
         "Incremental backup completed successfully."},
        {"Full Backup Restore", completed, [&] { return restore(BackupTypeFull, full); },
         "Restore from full backup completed successfully."},
        {"Differential Backup Restore", completed, [&] { return restore(BackupTypeDifferential, differential); },
         "Restore from differential backup completed successfully."},
        {"Incremental Backup Restore", completed, [&] { return restore(BackupTypeIncremental, incremental); },
         "Restore from incremental backup completed successfully."},
        {"Snapshot Restore", completed, [&] { return !SaveSnapshot(job, "letter.txt", incremental).empty(); }, nullptr},
        {"Full Backup Creation", warned, [&] { return backUpWithWarnings(BackupTypeFull, full); },
         "Full backup completed with warnings: what could not be read is not in it."},
        {"Differential Backup Creation", warned,
         [&] { return backUpWithWarnings(BackupTypeDifferential, differential); },
         "Differential backup completed with warnings: what could not be read is not in it."},
        {"Incremental Backup Creation", warned,
         [&] { return backUpWithWarnings(BackupTypeIncremental, incremental); },
         "Incremental backup completed with warnings: what could not be read is not in it."},
        {"Full Backup Creation", failed, [&] { return backUpWithoutSource(BackupTypeFull); }, nullptr},
        {"Differential Backup Creation", failed, [&] { return backUpWithoutSource(BackupTypeDifferential); }, nullptr},
        {"Incremental Backup Creation", failed, [&] { return backUpWithoutSource(BackupTypeIncremental); }, nullptr},
        {"Full Backup Restore", failed, [&] { return restoreOverAFolder(BackupTypeFull, full); }, nullptr},
        {"Differential Backup Restore", failed,
         [&] { return restoreOverAFolder(BackupTypeDifferential, differential); }, nullptr},
        {"Incremental Backup Restore", failed,
         [&] { return restoreOverAFolder(BackupTypeIncremental, incremental); }, nullptr},
        {"Snapshot Restore", failed, [&] { return snapshotTo(PathOf("no-such-folder/letter.txt")); }, nullptr},
        {"Full Backup Creation", canceled, [&] { return backUpCancelled(BackupTypeFull); }, nullptr},
        {"Differential Backup Creation", canceled, [&] { return backUpCancelled(BackupTypeDifferential); }, nullptr},
        {"Incremental Backup Creation", canceled, [&] { return backUpCancelled(BackupTypeIncremental); }, nullptr},
        {"Full Backup Restore", canceled, [&] { return restoreCancelled(BackupTypeFull, full); }, nullptr},
        {"Differential Backup Restore", canceled,
         [&] { return restoreCancelled(BackupTypeDifferential, differential); }, nullptr},
        {"Incremental Backup Restore", canceled,
         [&] { return restoreCancelled(BackupTypeIncremental, incremental); }, nullptr},
        {"Snapshot Restore", canceled, [&] { return snapshotTo(wxString()); }, nullptr},
    };
    enum class LogLeft { AsOnDisk, EveryLineLogged, Lost };
    const wxString markers = OperationTrace::MarkersFolder();
    const wxString logs = BackupOperation::JobLogFolder(job);
    for (const auto& operation : operations) {
        SCOPED_TRACE(wxString(operation.execution + wxString(", ") + operation.ended).utf8_string());
        std::mutex mutex;
        std::vector<Moment> moments;
        bool logFlushed = false;
        {
            platform::DiskSyncWatch watch([&](const wxString& path, bool folder) {
                Moment moment;
                moment.what = path;
                logFlushed = logFlushed || (!folder && IsIn(path, logs) && path.EndsWith(".txt"));
                moment.logFlushed = logFlushed;
                moment.logged = LoggedSoFar(job);
                moment.markers = FilesIn(markers);
                moment.logs = FilesIn(logs);
                std::lock_guard<std::mutex> lock(mutex);
                moments.push_back(moment);
            });
            ASSERT_TRUE(operation.run());
        }
        ASSERT_EQ(PastStatuses(job).back(), operation.ended);
        // The line the log ends with as the operation ended it.
        RecentIndexCleaner endedIndex(logs);
        const std::string endLine =
            LastLineOf(ReadBytes(endedIndex.Fill(LogCleanupLimits{}, wxDateTime::Now()).back().file));
        if (operation.endLine) {
            EXPECT_EQ(endLine, operation.endLine);
        }
        const JobStatus endedRow = operation.ended == failed   ? JobStatusFailed
                                   : operation.ended == warned ? JobStatusWarnings
                                                               : JobStatusScheduled;
        const FolderFiles markersAfter = FilesIn(markers);
        const FolderFiles logsAfter = FilesIn(logs);
        bool cutOffSeen = false;
        bool endedSeen = false;
        for (const Moment& moment : moments) {
            const auto marker = std::find_if(moment.markers.begin(), moment.markers.end(), [](const auto& file) {
                return OperationTrace::IsMarkerName(wxString::FromUTF8(file.first));
            });
            // Before its marker has its name the operation is not found.
            if (marker == moment.markers.end())
                continue;
            std::vector<LogLeft> ways{LogLeft::AsOnDisk};
            if (!moment.logFlushed)
                ways.insert(ways.end(), {LogLeft::EveryLineLogged, LogLeft::Lost});
            for (const LogLeft left : ways) {
                SCOPED_TRACE(moment.what.utf8_string() + ", log " + std::to_string(static_cast<int>(left)));
                // The next start after a cut at that moment.
                PutBack(markers, moment.markers);
                PutBack(logs, moment.logs);
                OperationTrace::Marker noted;
                ASSERT_TRUE(OperationTrace::ReadMarker(markers + wxString::FromUTF8(marker->first), noted));
                if (left == LogLeft::EveryLineLogged)
                    WriteBytes(noted.logFile, moment.logged);
                else if (left == LogLeft::Lost)
                    ::unlink(noted.logFile.fn_str());
                // Cut after its end was listed, only its marker is left to
                // remove, and its job rests as it was loaded.
                const bool listed =
                    RecentIndexCleaner::ListsLogFile(BackupOperation::RecentLogsPath(job), noted.logFile);
                Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusScheduled);
                const size_t notificationsBefore = Notifications().size();

                const int cutOff = ReportCutOffOperations();

                RecentIndexCleaner index(logs);
                const std::vector<PastOperationRow> rows = index.Fill(LogCleanupLimits{}, wxDateTime::Now());
                ASSERT_FALSE(rows.empty());
                EXPECT_EQ(rows.back().execution, operation.execution);
                const std::string log = ReadBytes(rows.back().file);
                if (cutOff == 1) {
                    cutOffSeen = true;
                    EXPECT_FALSE(moment.logFlushed) << "its log said how it ended";
                    EXPECT_FALSE(SaysItCompleted(log)) << log;
                    EXPECT_EQ(LastLineOf(log), kCutOffLogLine) << log;
                    EXPECT_EQ(rows.back().status, "Failed");
                    EXPECT_EQ(StatusOf(job), JobStatusFailed);
                    EXPECT_EQ(Notifications().size(), notificationsBefore + 1);
                } else {
                    endedSeen = true;
                    EXPECT_EQ(cutOff, 0);
                    EXPECT_EQ(log.find(kCutOffLogLine), std::string::npos) << log;
                    EXPECT_EQ(LastLineOf(log), endLine) << log;
                    EXPECT_EQ(rows.back().status, operation.ended);
                    EXPECT_EQ(StatusOf(job), listed ? JobStatusScheduled : endedRow);
                    EXPECT_EQ(Notifications().size(), notificationsBefore);
                }
                EXPECT_TRUE(FilesIn(markers).empty());
            }
        }
        EXPECT_TRUE(cutOffSeen) << "no moment before the end was recorded";
        EXPECT_TRUE(endedSeen) << "no moment after the end was recorded";
        PutBack(markers, markersAfter);
        PutBack(logs, logsAfter);
    }
}

// The catalogue cannot take the backup: the backup fails, says why, naming
// the file and the system's reason, and its archive stays for a later read
// of the list to find.
TEST_F(BackupCompletionTest, ABackupThatCannotBeCataloguedFailsAndKeepsItsArchive)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const struct {
        const char* title;
        std::function<void(const wxString& catalogue)> obstruct;
        // Of the catalogue's path.
        const char* reasonFormat;
    } cases[] = {
        {"A folder in its place",
         [](const wxString& catalogue) {
             ASSERT_TRUE(wxRemoveFile(catalogue));
             ASSERT_TRUE(wxFileName::Mkdir(catalogue, 0700));
         },
         "cannot read %s: it is not a regular file"},
        {"A drive that takes no writes",
         [](const wxString& catalogue) {
             ASSERT_EQ(::mount("tmpfs", catalogue.BeforeLast('/').fn_str(), "tmpfs", MS_RDONLY, "size=4k"), 0)
                 << std::strerror(errno);
         },
         "cannot create a file beside %s: Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const Job job = ListedJob(c.title, ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "letter.txt", "Dear reader");
        ASSERT_FALSE(BackUp(job, BackupTypeFull).empty()) << "the reference of the changes backups";
        const wxString catalogue = job.GetBackupsListFolder() + "Backups.qvpb";
        c.obstruct(catalogue);
        for (const int type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
            const wxString kind = BackupEngine::GetBackupTypeName(type);
            SCOPED_TRACE(kind.utf8_string());
            WriteBytes(job.GetSource() + "letter.txt", "Dear reader, " + kind.utf8_string());
            const size_t notificationsBefore = Notifications().size();

            const wxString archive = BackUp(job, type);

            EXPECT_FALSE(archive.empty()) << "the archive stays";
            const wxString failure = BackupEngine::GetBackupTypeShortName(type) +
                                     " backup failed: the backup could not be added to the list of the job's "
                                     "backups in \"" + job.GetBackupsListFolder() + "\": " +
                                     wxString::Format(c.reasonFormat, catalogue) + ".";
            const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), failure), lines.end()) << lines.back();
            for (const wxString& line : lines)
                EXPECT_FALSE(SaysItCompleted(line.utf8_string())) << line;
            ASSERT_FALSE(PastStatuses(job).empty());
            EXPECT_EQ(PastStatuses(job).back(), "Failed");
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            ASSERT_GT(Notifications().size(), notificationsBefore);
            const wxString told = Notifications()[notificationsBefore];
            EXPECT_TRUE(told.StartsWith("Job: \"" + job.GetTitle() + "\" " + kind + " Creation Failed.")) << told;
            EXPECT_TRUE(told.EndsWith(" Reason: " + failure)) << told;
        }
    }
}
