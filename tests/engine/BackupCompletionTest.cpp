// A backup says it completed only once it is catalogued. Whatever moment of
// its end a power cut comes at (its archive just named, its catalogue being
// written or just written), the next start finds a log that does not say
// it completed, ends it with the line of an operation cut off, and lists
// it Failed, as its job's row shows it; never a log that says both. A
// catalogue that cannot take the backup fails it.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupOperation.h"
#include "engine/CutOffOperations.h"
#include "engine/LeftoverCleanup.h"
#include "engine/OperationTrace.h"
#include "platform/AtomicFile.h"
#include "support/DiskFlushes.h"
#include "ChangesFixture.h"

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
};

class BackupCompletionTest : public ChangesFixture {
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

TEST_F(BackupCompletionTest, APowerCutAtAnyMomentOfABackupsEndLeavesALogThatDoesNotSayItCompleted)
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

// The catalogue cannot take the backup (here a folder stands in its place):
// the backup fails, says why, and its archive stays for a later read of
// the list to find.
TEST_F(BackupCompletionTest, ABackupThatCannotBeCataloguedFailsAndKeepsItsArchive)
{
    const Job job = ListedJob("PC", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "letter.txt", "Dear reader");
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty()) << "the reference of the changes backups";
    const wxString catalogue = job.GetBackupsListFolder() + "Backups.qvpb";
    ASSERT_TRUE(wxRemoveFile(catalogue));
    ASSERT_TRUE(wxFileName::Mkdir(catalogue, 0700));
    for (const int type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
        const wxString kind = BackupEngine::GetBackupTypeName(type);
        SCOPED_TRACE(kind.utf8_string());
        WriteBytes(job.GetSource() + "letter.txt", "Dear reader, " + kind.utf8_string());
        const size_t notificationsBefore = Notifications().size();

        const wxString archive = BackUp(job, type);

        EXPECT_FALSE(archive.empty()) << "the archive stays";
        const std::string failure = (BackupEngine::GetBackupTypeShortName(type) +
                                     " backup failed: the backup could not be added to the list of the job's "
                                     "backups in \"" + job.GetBackupsListFolder() + "\".")
                                        .utf8_string();
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), wxString::FromUTF8(failure)), lines.end());
        for (const wxString& line : lines)
            EXPECT_FALSE(SaysItCompleted(line.utf8_string())) << line;
        ASSERT_FALSE(PastStatuses(job).empty());
        EXPECT_EQ(PastStatuses(job).back(), "Failed");
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        ASSERT_GT(Notifications().size(), notificationsBefore);
        EXPECT_TRUE(Notifications()[notificationsBefore].StartsWith("Job: \"PC\" " + kind + " Creation Failed."))
            << Notifications()[notificationsBefore];
        EXPECT_TRUE(Notifications()[notificationsBefore].EndsWith(" Reason: " + wxString::FromUTF8(failure)))
            << Notifications()[notificationsBefore];
    }
}
