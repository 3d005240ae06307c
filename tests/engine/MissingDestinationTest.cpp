// A job whose destination folder is not there (its drive unplugged, a file
// or a link to nothing in its place): every backup fails at once, names the
// folder and makes nothing, while restores and lookups of the backups that
// went away with the drive make nothing either.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "core/ui/MainWindowView.h"
#include "core/ui/TrayIconView.h"
#include "jobs/JobFolders.h"
#include "platform/ExactFileNames.h"
#include "support/StatusCellRecorder.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

// The destination folder without its trailing separator.
wxString FolderOf(const wxString& destination)
{
    return destination.Left(destination.length() - 1);
}

// How the destination went away; `away` is where the drive's contents are
// now (the folder moved there). `standing` is what stands in the
// destination's place afterwards (WhatStandsAt).
struct Departure {
    const char* what;
    std::function<void(const wxString& folder, const wxString& away)> leave;
    const char* standing;
};

const Departure kDepartures[] = {
    {"unplugged",
     [](const wxString& folder, const wxString& away) { ASSERT_EQ(::rename(folder.fn_str(), away.fn_str()), 0); },
     "nothing"},
    {"a file in its place",
     [](const wxString& folder, const wxString& away) {
         ASSERT_EQ(::rename(folder.fn_str(), away.fn_str()), 0);
         WriteBytes(folder, "a file");
     },
     "file"},
    {"a link to nothing in its place",
     [](const wxString& folder, const wxString& away) {
         ASSERT_EQ(::rename(folder.fn_str(), away.fn_str()), 0);
         ASSERT_EQ(::symlink((away + "-gone").fn_str(), folder.fn_str()), 0);
     },
     "link"},
};

// What stands at the path, links not followed: "nothing", "folder", "file"
// or "link".
std::string WhatStandsAt(const wxString& path)
{
    struct stat status {};
    if (::lstat(path.fn_str(), &status) != 0)
        return "nothing";
    if (S_ISLNK(status.st_mode))
        return "link";
    return S_ISDIR(status.st_mode) ? "folder" : "file";
}

class MissingDestinationTest : public ChangesFixture {
protected:
    // A listed job that backs up into `destination`.
    Job ListedJobAt(const wxString& title, const wxString& destination)
    {
        Job job = MakeJob(title);
        job.SetDestination(destination);
        JobManager* jobs = Manager::Instance()->GetJobManager();
        jobs->DeleteJob(-1, job);
        EXPECT_TRUE(jobs->AddToJobsList(job));
        return job;
    }

    // A listed job with a destination of its own and a full backup in it.
    Job JobWithAFullBackup(const wxString& title)
    {
        EXPECT_TRUE(wxMkdir(PathOf("drive-" + title)));
        Job job = ListedJobAt(title, PathOf("drive-" + title));
        WriteBytes(job.GetSource() + "a.txt", "backed up before");
        EXPECT_FALSE(BackUp(job, BackupTypeFull).empty());
        return job;
    }

    size_t CatalogueSize(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size();
    }

    static wxString MissingLine(const Job& job, int type)
    {
        return wxString::Format("%s backup failed: the destination folder \"%s\" does not exist (is its drive "
                                "connected?).",
                                BackupEngine::GetBackupTypeShortName(type), job.GetDestination());
    }
};

}  // namespace

// Started by hand or by its schedule, each kind fails before anything runs
// (its record is never listed, no pre-backup action runs), names the folder,
// and leaves the row Failed; the differential no longer says that it found
// no full backup. Nothing is made where the destination was, and the drive's
// backups and the catalogue stay as they were.
TEST_F(MissingDestinationTest, EveryBackupFailsAtOnceNamingTheFolderAndMakesNothing)
{
    quorvel::test::StatusCellRecorder statusCells;
    Installed<MainWindowView> statusCellsInstalled(statusCells);
    int n = 0;
    for (const BackupType type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
        for (const auto& start : BackupStartWays()) {
            const Departure& departure = kDepartures[n % 3];
            const wxString title = wxString::Format("Away%d", ++n);
            SCOPED_TRACE((title + " " + BackupEngine::GetBackupTypeName(type) + " " + start.what + ", " +
                          departure.what)
                             .utf8_string());
            Job job = JobWithAFullBackup(title);
            const wxString folder = FolderOf(job.GetDestination());
            const wxString away = folder + "-away";
            const size_t catalogued = CatalogueSize(job);
            ASSERT_EQ(catalogued, 1u);
            departure.leave(folder, away);
            const size_t notifications = Notifications().size();
            job.AddPreBackupAction("action: command:mkdir " + PathOf("pre-" + title));

            start.start(*engine, job, type);
            EXPECT_EQ(engine->GetActiveOperationCount(), 0u) << "the record is never listed";
            ASSERT_TRUE(WaitForIdle());

            const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back().utf8_string(), MissingLine(job, type).utf8_string());
            EXPECT_FALSE(LogHas(job, "Differential backup aborted: No recent full backups found."));
            EXPECT_FALSE(wxDirExists(PathOf("pre-" + title))) << "no pre-backup action ran";
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            ASSERT_FALSE(statusCells.written.empty());
            EXPECT_EQ(statusCells.written.back(), title + ": Failed");
            ASSERT_GT(Notifications().size(), notifications);
            EXPECT_TRUE(Notifications().back().StartsWith(
                wxString::Format("Job: \"%s\" %s Creation Failed.", title, BackupEngine::GetBackupTypeName(type))))
                << Notifications().back();

            EXPECT_EQ(WhatStandsAt(folder), departure.standing) << "nothing made in the destination's place";
            EXPECT_EQ(WhatStandsAt(away + "-gone"), "nothing") << "a link's target is not made";
            EXPECT_EQ(TreeOf(away + "/").size(), 1u) << "the drive holds its one full backup";
            EXPECT_EQ(CatalogueSize(job), catalogued);
        }
    }
}

// A destination named through a link to a folder takes every kind of backup.
TEST_F(MissingDestinationTest, ADestinationThatIsALinkToAFolderTakesBackups)
{
    ASSERT_TRUE(wxMkdir(PathOf("drive")));
    ASSERT_EQ(::symlink(PathOf("drive").fn_str(), PathOf("link").fn_str()), 0);
    const Job job = ListedJobAt("Linked", PathOf("link"));
    WriteBytes(job.GetSource() + "a.txt", "first");
    EXPECT_FALSE(BackUp(job, BackupTypeFull).empty());
    WriteBytes(job.GetSource() + "a.txt", "second");
    EXPECT_FALSE(BackUp(job, BackupTypeDifferential).empty());
    WriteBytes(job.GetSource() + "b.txt", "added");
    EXPECT_FALSE(BackUp(job, BackupTypeIncremental).empty());
    EXPECT_EQ(TreeOf(PathOf("drive/")).size(), 3u);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
}

// Restores of the backups that went away with the drive, and every lookup
// of the job's backups, read only: nothing is made where the destination
// was.
TEST_F(MissingDestinationTest, RestoresAndLookupsOfAJobWhoseDestinationIsAwayMakeNothing)
{
    Job job = JobWithAFullBackup("Unplugged");
    WriteBytes(job.GetSource() + "a.txt", "changed");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    const wxString folder = FolderOf(job.GetDestination());
    const wxString away = folder + "-away";
    ASSERT_EQ(::rename(folder.fn_str(), away.fn_str()), 0);
    const wxString movedDifferential = away + differential.Mid(folder.length());

    engine->RestoreMostRecentBackup(job);
    ASSERT_TRUE(WaitForIdle());
    const wxString restored = Restore(job, BackupTypeDifferential, movedDifferential);
    EXPECT_EQ(ReadBytes(restored + "a.txt"), "changed") << "its full backup is found beside it";
    EXPECT_TRUE(BackupEngine::FindMostRecentBackup(job, "Full", false).empty());
    EXPECT_TRUE(BackupEngine::FindMostRecentBackup(job, wxString(), true).empty());
    Job rescanned = job;
    BackupEngine::RescanBackupFolder(rescanned);
    EXPECT_TRUE(rescanned.GetBackups().empty());
    BackupEngine::ReadBackupsList(rescanned);
    BackupEngine::LoadBackupCatalogue();
    EXPECT_FALSE(OpenJobFolder(job, JobFolder::Destination));
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(WhatStandsAt(folder), "nothing");
    EXPECT_EQ(TreeOf(away + "/").size(), 2u);
}

namespace {

// The main window's strip and the tray's balloon as the engine reaches
// them: every message each was given, as it was given.
class ShownMessages : public quorvel::test::StatusCellRecorder, public TrayIconView {
public:
    void ShowInfoMessage(const wxString& text, int) override { infoBar.push_back(text); }
    void ShowTrayIcon(const wxString&) override {}
    void ShowBalloon(const wxString&, const wxString& text) override { balloons.push_back(text); }

    std::vector<wxString> infoBar;
    std::vector<wxString> balloons;
};

}  // namespace

// A destination whose name holds bytes that are no text and a control
// character: the log line names it in its shown form, and the failure's
// notification, the main window's strip and the tray's balloon each show
// that same form, the name escaped once.
TEST_F(MissingDestinationTest, TheFailuresReasonShowsTheFolderAsTheLogDoes)
{
    ShownMessages shown;
    Installed<MainWindowView> mainWindowInstalled(shown);
    Installed<TrayIconView> trayInstalled(shown);
    const wxString name = platform::NameOfBytes("dest\xE9\x01");
    const Job job = ListedJobAt("Odd", PathOf(name));
    WriteBytes(job.GetSource() + "a.txt", "never backed up");
    const size_t notifications = Notifications().size();

    engine->CreateFullBackup(job);
    ASSERT_TRUE(WaitForIdle());

    const wxString line = "Full backup failed: the destination folder \"" + PathOf("dest\\xE9\\x01") +
                          "/\" does not exist (is its drive connected?).";
    ASSERT_FALSE(LogWindowOf(job)->GetLogLines().empty());
    EXPECT_EQ(LogWindowOf(job)->GetLogLines().back(), line);
    ASSERT_EQ(Notifications().size(), notifications + 1);
    const wxString notification = Notifications().back();
    EXPECT_TRUE(notification.StartsWith("Job: \"Odd\" Full Backup Creation Failed.")) << notification;
    EXPECT_TRUE(notification.EndsWith(". Reason: " + line)) << notification;
    EXPECT_EQ(shown.infoBar, std::vector<wxString>{notification});
    EXPECT_EQ(shown.balloons, std::vector<wxString>{notification});
}
