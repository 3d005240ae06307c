// The job collection: lookups, the list kept in step with its rows, the tray
// tooltip and the job files, title checks on every way in, and the job list
// lock never held while the editor, a message or a file write is under way.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/JobEditor.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/UserMessages.h"
#include "core/ui/UserQuestions.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "jobs/JobDetails.h"
#include "jobs/JobManager.h"
#include "jobs/JobTimer.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "JobFieldsSupport.h"
#include "support/DiskFlushes.h"
#include "support/EventLoop.h"
#include "support/ModeScope.h"
#include "support/RecordingQuestions.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "ScheduleTestSupport.h"

using quorvel::test::Daily;
using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::Weekly;
using Titles = std::vector<wxString>;

namespace {

// Built from the platform's separator, so job paths read alike on any system.
const wxString kSep(kPathSeparator);
// The exact texts the collection shows when it refuses a title, compared whole with what
// UserMessages received.
const char* const kTitleTaken = "The job title you have entered already belongs to another job.";
const char* const kTitleEmpty = "Please provide a title for the job.";
const char* const kTitleForbidden = "A job title can't contain these characters: /\\:?*\"<>| .";
const char* const kTitleDots = "A job title can't be \".\" or \"..\".";

// The collection under test, for the fakes' checks of its lock.
JobManager* underTest = nullptr;

// True when another thread could take the job list lock now, that is when
// the calling thread does not hold it. A statistics thread of the
// collection may hold it for a moment; the calling thread would hold it
// throughout, so a few tries tell the two apart.
bool ListLockIsFree()
{
    // The probe runs on a new thread, because a thread trying a lock it already holds cannot learn
    // from that whether it holds it. 200 tries 5 ms apart wait up to about a second for a
    // statistics thread to let go. The flag is written only by the probe thread and read after
    // join, so the two threads never touch it at once.
    bool free = false;
    std::thread([&] {
        for (int attempt = 0; attempt < 200 && !free; ++attempt) {
            if (underTest->GetJobListLock().try_lock()) {
                free = true;
                // Released at once, so the probe never keeps the code under check waiting.
                underTest->GetJobListLock().unlock();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }).join();
    return free;
}

// A job list with rows of titles and a selected row.
class FakeMainWindow : public MainWindowView {
public:
    // Each write is kept as "cell <title> <column> <text>", e.g. "cell Photos 6 Running" for a
    // status set to Running.
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override
    {
        cells.push_back(wxString::Format("cell %s %u %s", jobTitle, column, text));
    }
    void ShowInfoMessage(const wxString&, int) override {}
    void ClearJobList() override { rows.clear(); }
    void SetStatusBarText(const wxString&, int) override {}
    void RemoveLoadLayoutMenuItem(const wxString&) override {}

    void AddJobRow(const Job& job, int row) override
    {
        // Checked before the rows change, while the collection is still inside its call.
        EXPECT_TRUE(ListLockIsFree()) << "row added under the job list lock";
        // A negative row, or one past the end, appends. Any other row is inserted before, so row 2
        // of five rows becomes the third.
        if (row < 0 || row > static_cast<int>(rows.size()))
            rows.push_back(job.GetTitle());
        else
            rows.insert(rows.begin() + row, job.GetTitle());
    }
    // The first row showing the title wins; -1 when no row shows it.
    int FindJobRow(const wxString& jobTitle) override
    {
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row] == jobTitle)
                return static_cast<int>(row);
        }
        return -1;
    }
    void DeleteJobRow(int row) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "row deleted under the job list lock";
        // A row outside the list is ignored.
        if (row >= 0 && row < static_cast<int>(rows.size()))
            rows.erase(rows.begin() + row);
    }
    int GetSelectedJobRow() override { return selected; }
    wxString GetJobRowTitle(int row) override
    {
        // An empty title for a row outside the list, such as a selection of -1.
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : wxString();
    }

    Titles rows;
    int selected = -1;
    std::vector<wxString> cells;
};

class FakeTrayIcon : public TrayIconView {
public:
    // Each call is kept, so a test can count how often the tooltip was set and read the last one.
    void ShowTrayIcon(const wxString& tooltip) override { tooltips.push_back(tooltip); }
    void ShowBalloon(const wxString&, const wxString&) override {}

    std::vector<wxString> tooltips;
};

// Saves with `change` applied, or cancels. A save that the opener's step
// refuses is told as the editor tells it (here through UserMessages), with
// its page recorded, and then cancelled.
class FakeJobEditor : public JobEditor {
public:
    // Edits a copy: the caller's job is replaced only when the save step accepts it, so a cancel
    // or a refusal leaves it as it was. The editing flag prints as 0 or 1.
    bool Edit(Job& job, bool editing, int page, const SaveStep& save) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "editor shown under the job list lock";
        calls.push_back(wxString::Format("edit %s editing=%d page=%d", job.GetTitle(), editing, page));
        // A cancel returns before change or the save step runs.
        if (!saves)
            return false;
        Job edited = job;
        if (change)
            change(edited);
        if (save) {
            // A refusal carries the message and the editor page it belongs to; the message goes to
            // whichever UserMessages is installed.
            if (const auto problem = save(edited)) {
                UserMessages::Error(problem->message);
                refusedOnPages.push_back(problem->page);
                return false;
            }
        }
        job = edited;
        return true;
    }

    bool saves = true;
    std::function<void(Job&)> change;
    std::vector<wxString> calls;
    std::vector<int> refusedOnPages;
};

class RecordingMessages : public UserMessages {
public:
    void ShowError(const wxString& text, const wxString&) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "message shown under the job list lock";
        errors.push_back(text);
    }

    std::vector<wxString> errors;
};

class RecordingFileStore : public JobFileStore {
public:
    // Each call is kept in order, e.g. "move Photos to Pictures" then "save Pictures". A failure
    // sets why to a text that the collection passes on to the user.
    bool Save(const Job& job, wxString& why) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "job file written under the job list lock";
        calls.push_back("save " + job.GetTitle());
        if (failSaves)
            why = "cannot write " + job.GetTitle() + ": No space left on device";
        return !failSaves;
    }
    bool Delete(const Job& job, wxString& why) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "job file deleted under the job list lock";
        calls.push_back("delete " + job.GetTitle());
        // Deletes fail for every title when failDeletes is set; otherwise only for the titles in
        // undeletable.
        const bool fails = failDeletes || std::find(undeletable.begin(), undeletable.end(), job.GetTitle()) !=
                                              undeletable.end();
        if (fails)
            why = "cannot remove " + job.GetTitle() + ": Permission denied";
        return !fails;
    }
    bool Move(const wxString& title, const wxString& newTitle, wxString& why) override
    {
        EXPECT_TRUE(ListLockIsFree()) << "job file renamed under the job list lock";
        calls.push_back("move " + title + " to " + newTitle);
        const bool fails = std::find(unmovable.begin(), unmovable.end(), title) != unmovable.end();
        if (fails)
            why = "cannot rename " + title + " to " + newTitle + ": Permission denied";
        return !fails;
    }
    bool HasFile(const wxString& title) override
    {
        // Only the titles in unlistedFiles report a file; the store knows of no other.
        return std::find(unlistedFiles.begin(), unlistedFiles.end(), title) != unlistedFiles.end();
    }

    bool failSaves = false;
    bool failDeletes = false;
    // Titles whose files cannot be deleted.
    std::vector<wxString> undeletable;
    // Titles whose files cannot be renamed.
    std::vector<wxString> unmovable;
    // Titles whose files lie in the folder without a listed job.
    std::vector<wxString> unlistedFiles;
    std::vector<wxString> calls;
};

// Every field except the title and description is fixed. Two jobs made with the same title and
// description therefore compare equal, which the "an equal job" case relies on.
Job MakeJob(const wxString& title, const wxString& description = "every night")
{
    Job job;
    job.SetTitle(title);
    job.SetDescription(description);
    job.SetSource(kSep + "home" + kSep + "u" + kSep + "data");
    job.SetDestination(kSep + "mnt" + kSep + "backup" + kSep);
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    return job;
}

// A job whose active schedule runs a full backup every day at 02:00.
Job ScheduledJob(const wxString& title)
{
    // The same fields as MakeJob plus one enabled schedule, so adding the job arms a timer.
    Job job = MakeJob(title);
    Schedule nightly;
    nightly.SetTitle("Nightly");
    nightly.SetEnabled(true);
    nightly.full = Daily({2, 0, 0});
    job.AddSchedule(nightly);
    return job;
}

// In the order of the collection's list, which can differ from the order of the rows.
Titles TitlesOf(const JobManager& jobs)
{
    Titles titles;
    for (const Job& job : jobs.GetJobs())
        titles.push_back(job.GetTitle());
    return titles;
}

// E.g. Tooltip(3) gives "3 job(s) created.".
wxString Tooltip(int count)
{
    return wxString::Format("%d job(s) created.", count);
}

// Each test gets its own collection, wired to the recording file store and the fakes. TearDown
// first runs the pending events, then removes in turn the editor and messages, the interface
// manager, and the window and tray, and finally clears underTest.
class JobManagerTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        windowInstalled = Installed<MainWindowView>(window);
        trayInstalled = Installed<TrayIconView>(tray);
        editorInstalled = Installed<JobEditor>(editor);
        messagesInstalled = Installed<UserMessages>(messages);
        // With this store no job file reaches the disk; tests that need real files set the store
        // to nullptr.
        jobs.SetJobFileStore(&files);
        // Lets the fakes probe this collection's lock.
        underTest = &jobs;
    }

    void TearDown() override
    {
        DrainEventLoop();
        editorInstalled.Uninstall();
        messagesInstalled.Uninstall();
        delete Manager::Instance()->RemoveInterfaceManager();
        windowInstalled.Uninstall();
        trayInstalled.Uninstall();
        underTest = nullptr;
        TempDirTest::TearDown();
    }

    void AddJobs(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles) {
            Job job = MakeJob(title);
            // Row -1 appends the row.
            ASSERT_TRUE(jobs.AddJob(job, -1)) << title;
        }
    }

    Titles ListedTitles() const { return TitlesOf(jobs); }

    // What the fakes saw so far, forgotten.
    void ForgetCalls()
    {
        tray.tooltips.clear();
        files.calls.clear();
        messages.errors.clear();
        editor.calls.clear();
        window.cells.clear();
    }

    FakeMainWindow window;
    FakeTrayIcon tray;
    FakeJobEditor editor;
    RecordingMessages messages;
    RecordingFileStore files;
    JobManager jobs;
    Installed<MainWindowView> windowInstalled;
    Installed<TrayIconView> trayInstalled;
    Installed<JobEditor> editorInstalled;
    Installed<UserMessages> messagesInstalled;
};

}  // namespace

TEST_F(JobManagerTest, AddJobInsertsTheRowWhereAskedAndCountsTheJobsInTheTooltip)
{
    // One tooltip per added job, each with the new count.
    AddJobs({"A", "B", "C"});
    EXPECT_EQ(tray.tooltips, (std::vector<wxString>{Tooltip(1), Tooltip(2), Tooltip(3)}));
    AddJobs({"D", "E"});

    Job inserted = MakeJob("F");
    // Row 2 is asked for: the row goes third, while the job goes last in the list.
    ASSERT_TRUE(jobs.AddJob(inserted, 2));

    EXPECT_EQ(window.rows, (Titles{"A", "B", "F", "C", "D", "E"})) << "row 2 is the third row";
    EXPECT_EQ(ListedTitles(), (Titles{"A", "B", "C", "D", "E", "F"})) << "the list appends";
    EXPECT_EQ(tray.tooltips.back(), Tooltip(6));

    // The row is looked up by title, and the job passed is a new one equal to the listed C.
    jobs.DeleteJob(window.FindJobRow("C"), MakeJob("C"));
    EXPECT_EQ(tray.tooltips.back(), Tooltip(5));
    EXPECT_TRUE(files.calls == std::vector<wxString>{"delete C"});
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(JobManagerTest, AddJobRefusesAnEqualJobATakenTitleAndATitleThatCannotNameAFile)
{
    AddJobs({"Photos"});
    // Forgets the tooltip from adding Photos, so any tooltip set by a refused add would show.
    ForgetCalls();
    const struct {
        const char* what;
        Job job;
    } cases[] = {
        {"an equal job", MakeJob("Photos")},
        {"the title of another job", MakeJob("Photos", "another description")},
        {"an empty title", MakeJob("")},
        {"\".\"", MakeJob(".")},
        {"\"..\"", MakeJob("..")},
        {"a slash", MakeJob("a/b")},
        {"a backslash", MakeJob("a\\b")},
        {"a colon", MakeJob("a:b")},
        {"a control character", MakeJob("a\tb")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Job job = each.job;
        // Both ways in refuse each case. AddJob gets row 0, which would have put a row before
        // Photos.
        EXPECT_FALSE(jobs.AddToJobsList(job));
        EXPECT_FALSE(jobs.AddJob(job, 0));
        EXPECT_EQ(ListedTitles(), Titles{"Photos"});
        EXPECT_EQ(window.rows, Titles{"Photos"}) << "no row for a refused job";
    }
    EXPECT_TRUE(tray.tooltips.empty());
    EXPECT_TRUE(messages.errors.empty()) << "the caller tells the user";
}

TEST_F(JobManagerTest, AddJobArmsTheTimerOfAJobWithAnEnabledSchedule)
{
    Job scheduled = ScheduledJob("Nightly");
    Job unscheduled = MakeJob("Manual");
    ASSERT_TRUE(jobs.AddJob(scheduled, -1));
    ASSERT_TRUE(jobs.AddJob(unscheduled, -1));

    // The copy that FindJobByTitle returns holds the listed job's timer.
    const std::shared_ptr<JobTimer> timer = jobs.FindJobByTitle("Nightly").GetTimer();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetBackupType(), BackupTypeFull);
    EXPECT_FALSE(jobs.FindJobByTitle("Manual").GetTimer());
}

TEST_F(JobManagerTest, LookupsThatFindNothingGiveTheProbeOrAnEmptyJob)
{
    AddJobs({"Photos"});

    Job probe = MakeJob("Unlisted");
    // An unlisted probe with a field MakeJob does not set, so the probe can be told apart from any
    // listed job.
    probe.SetCompressionLevel(9);
    const Job found = jobs.FindJob(probe);
    EXPECT_EQ(found.GetTitle(), "Unlisted");
    EXPECT_EQ(found.GetCompressionLevel(), 9) << "the probe itself comes back";

    // The same title in a different case finds nothing.
    EXPECT_TRUE(jobs.FindJobByTitle("photos").GetTitle().empty()) << "titles compare exactly";

    EXPECT_EQ(jobs.GetSelectedRow(), -1);
    EXPECT_TRUE(jobs.GetSelectedJob().GetTitle().empty());
    // A row with no listed job behind it: selecting it gives an empty job, not a probe.
    window.rows.push_back("Not listed");
    window.selected = 1;
    EXPECT_TRUE(jobs.GetSelectedJob().GetTitle().empty());
    window.selected = 0;
    EXPECT_EQ(jobs.GetSelectedJob().GetTitle(), "Photos");
}

// The list never takes a second job of one title; a walk that retitles a
// listed job in place is the only way to two, and the lookups still break
// the tie as they always did.
TEST_F(JobManagerTest, TwoJobsOfOneTitleAreToldApartAsEachLookupSays)
{
    Job first = ScheduledJob("Photos");
    first.SetCompressionLevel(3);
    Job second = ScheduledJob("Elsewhere");
    second.SetCompressionLevel(7);
    ASSERT_TRUE(jobs.AddJob(first, -1));
    ASSERT_TRUE(jobs.AddJob(second, -1));
    // ForEachListedJob hands out the listed jobs themselves, so this retitles one inside the list,
    // bypassing the title checks of AddJob.
    jobs.ForEachListedJob([](Job& job) {
        if (job.GetTitle() == "Elsewhere")
            job.SetTitle("Photos");
    });
    // Row 0 shows the first job, which was added first.
    window.selected = 0;

    EXPECT_EQ(jobs.FindJobByTitle("Photos").GetCompressionLevel(), 7) << "by title: the last";
    EXPECT_EQ(jobs.GetSelectedJob().GetCompressionLevel(), 3) << "by selection: the first";
    EXPECT_EQ(jobs.FindJob(MakeJob("Photos")).GetCompressionLevel(), 3) << "by equality: the first";

    // The status and the start time go to both jobs of the title. Each job writes its own status
    // cell in column 6, hence two identical writes.
    jobs.SetJobStatus(MakeJob("Photos"), JobStatusRunning);
    // The arguments are the job's title, the part's current shape and start, and the new hour,
    // minute and second.
    jobs.MoveSchedulePartStart("Photos", Daily({2, 0, 0}), 14, 35, 10);
    for (const Job& job : jobs.GetJobs()) {
        EXPECT_EQ(job.GetStatus(), JobStatusRunning);
        EXPECT_EQ(job.GetFullSchedulePart()->startTime, (TimeOfDay{14, 35, 10}));
    }
    EXPECT_EQ(window.cells, (std::vector<wxString>(2, "cell Photos 6 Running")));
}

TEST_F(JobManagerTest, SetJobStatusOnAWorkerChangesTheListAtOnceAndTheRowOnTheGuiThread)
{
    AddJobs({"Photos", "Music"});

    // Starts as Scheduled, unlike the Running that is expected, so the check sees the worker's
    // write.
    JobStatus seenOnTheWorker = JobStatusScheduled;
    std::thread([&] {
        // The unlisted job's status is dropped with no row and no change to the list.
        jobs.SetJobStatus(MakeJob("Photos"), JobStatusRunning);
        jobs.SetJobStatus(MakeJob("Unlisted"), JobStatusFailed);
        seenOnTheWorker = jobs.FindJob(MakeJob("Photos")).GetStatus();
    }).join();

    EXPECT_EQ(seenOnTheWorker, JobStatusRunning);
    EXPECT_EQ(jobs.FindJobByTitle("Music").GetStatus(), JobStatusScheduled);
    EXPECT_TRUE(window.cells.empty()) << "no window is touched on the worker";
    // Runs the loop until the cell appears, then drains it, so a second, unexpected cell would
    // also show up before the comparison.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !window.cells.empty(); }));
    DrainEventLoop();
    EXPECT_EQ(window.cells, std::vector<wxString>{"cell Photos 6 Running"}) << "an unlisted job has no row";
}

TEST_F(JobManagerTest, MoveSchedulePartStartMovesOnlyTheMatchingPartsOfTheActiveSchedule)
{
    // The inactive schedule has the same daily 02:00 shape as the active full part, to show that
    // it is left alone.
    Schedule inactive;
    inactive.SetTitle("Old");
    inactive.full = Daily({2, 0, 0});
    Schedule active;
    active.SetTitle("Night");
    active.SetEnabled(true);
    active.full = Daily({2, 0, 0});
    active.incremental = Daily({2, 0, 0});
    // The same time but another shape, weekly rather than daily.
    active.differential = Weekly("Sunday", {2, 0, 0});
    for (const char* title : {"Photos", "Music"}) {
        Job job = MakeJob(title);
        job.AddSchedule(inactive);
        job.AddSchedule(active);
        ASSERT_TRUE(jobs.AddJob(job, -1));
    }

    // Only Photos moves, and only the daily 02:00 parts of its enabled schedule, which go to
    // 14:35:10.
    jobs.MoveSchedulePartStart("Photos", Daily({2, 0, 0}), 14, 35, 10);

    const Job photos = jobs.FindJobByTitle("Photos");
    EXPECT_EQ(photos.GetFullSchedulePart()->startTime, (TimeOfDay{14, 35, 10}));
    EXPECT_EQ(photos.GetIncrementalSchedulePart()->startTime, (TimeOfDay{14, 35, 10}));
    EXPECT_EQ(photos.GetDifferentialSchedulePart()->startTime, (TimeOfDay{2, 0, 0})) << "another shape";
    EXPECT_EQ(photos.GetSchedules()[0].full.startTime, (TimeOfDay{2, 0, 0})) << "not the active schedule";
    EXPECT_EQ(jobs.FindJobByTitle("Music").GetFullSchedulePart()->startTime, (TimeOfDay{2, 0, 0}));
    EXPECT_TRUE(files.calls.empty()) << "only the listed jobs change";
}

TEST_F(JobManagerTest, CatalogueAndNoteChangesReachTheEqualListedJob)
{
    AddJobs({"Photos"});
    const wxDateTime created(1, wxDateTime::Mar, 2024, 10, 0, 0);
    Job sameJob = MakeJob("Photos");
    sameJob.SetSource(sameJob.GetSource());  // equal with a trailing separator too

    // The call with an equal but separate job reaches the listed one; the call for an unlisted job
    // changes nothing.
    jobs.AddBackup(sameJob, created, "full.zip", "Full");
    jobs.AddBackup(MakeJob("Unlisted"), created, "other.zip", "Full");
    jobs.SetBackupNote(sameJob, "full.zip", "before the move");
    ASSERT_EQ(jobs.FindJobByTitle("Photos").GetBackups().size(), 1u);
    EXPECT_EQ(jobs.FindJobByTitle("Photos").GetBackups().begin()->second.first, "full.zip");
    EXPECT_EQ(jobs.FindJobByTitle("Photos").GetBackupNotes().size(), 1u);

    // The catalogue's file lists it with another backup of the job.
    ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(sameJob, "full.zip", "Full", created));
    // Dated one day later, so the file holds two entries and the removal must drop only one.
    ASSERT_TRUE(BackupEngine::AppendBackupsListEntry(sameJob, "kept.zip", "Full", created + wxTimeSpan::Day()));

    // RemoveBackup drops the archive from the listed job and from the catalogue file. The checks
    // look for each archive name, in quotes, in the file's bytes.
    jobs.RemoveBackup(sameJob, "full.zip");
    EXPECT_TRUE(jobs.FindJobByTitle("Photos").GetBackups().empty());
    const std::string catalogue = quorvel::test::ReadBytes(sameJob.GetBackupsListFolder() + "Backups.qvpb");
    EXPECT_EQ(catalogue.find("\"full.zip\""), std::string::npos) << catalogue;
    EXPECT_NE(catalogue.find("\"kept.zip\""), std::string::npos) << catalogue;
}

TEST_F(JobManagerTest, EditJobPutsTheEditedJobInTheOldRowsPlaceAndRearmsItsTimer)
{
    const struct {
        const char* what;
        const char* newTitle;
        Titles listed;
        std::vector<wxString> files;
    } cases[] = {
        {"a new title", "Pictures", {"A", "C", "Pictures"}, {"move Photos to Pictures", "save Pictures"}},
        {"the same title", "Photos", {"A", "C", "Photos"}, {"save Photos"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A new collection per case, with underTest moved to it so the lock probes check it; the
        // fixture's collection is restored after the loop.
        JobManager fresh;
        underTest = &fresh;
        fresh.SetJobFileStore(&files);
        // The window is shared by the cases, so its rows are emptied by hand.
        window.rows.clear();
        // Each job is copied out of the braced list, whose elements are const, so the loop holds a
        // Job it can pass on.
        for (Job job : {MakeJob("A"), ScheduledJob("Photos"), MakeJob("C")})
            ASSERT_TRUE(fresh.AddJob(job, -1));
        // Forgets the adds, so only what the edit does is compared.
        ForgetCalls();
        editor.change = [&](Job& job) {
            job.SetTitle(each.newTitle);
            job.SetDescription("edited");
        };

        Job job = fresh.FindJobByTitle("Photos");
        EXPECT_TRUE(fresh.EditJob(job, 1));

        EXPECT_EQ(editor.calls, std::vector<wxString>{"edit Photos editing=1 page=1"});
        EXPECT_EQ(job.GetTitle(), each.newTitle);
        // The row keeps its place, while the job moves to the end of the list.
        EXPECT_EQ(window.rows, (Titles{"A", each.newTitle, "C"})) << "the row keeps its place";
        EXPECT_EQ(TitlesOf(fresh), each.listed) << "the edited job goes to the end of the list";
        const Job edited = fresh.FindJobByTitle(each.newTitle);
        EXPECT_EQ(edited.GetDescription(), "edited");
        EXPECT_EQ(fresh.FindJob(MakeJob("Photos")).GetDescription(), MakeJob("Photos").GetDescription())
            << "the old job is no longer listed, so the probe comes back";
        ASSERT_TRUE(edited.GetTimer());
        EXPECT_TRUE(edited.GetTimer()->IsRunning());
        EXPECT_EQ(edited.GetTimer()->GetJob().GetDescription(), "edited") << "the timer backs up the edited job";
        EXPECT_EQ(tray.tooltips, std::vector<wxString>{Tooltip(3)});
        EXPECT_EQ(files.calls, each.files) << "the file renamed first, then written";
        EXPECT_TRUE(messages.errors.empty());
    }
    // The fakes probe the fixture's collection again.
    underTest = &jobs;
}

// The editor works on a copy taken when it opened; a backup may start, end
// or be catalogued meanwhile. Only what the editor shows comes from the copy.
TEST_F(JobManagerTest, EditJobTakesOnlyTheEditorsFieldsAndKeepsWhatChangedMeanwhile)
{
    const wxDateTime created(14, wxDateTime::May, 2016, 13, 45, 10);
    const wxString archive = kSep + "mnt" + kSep + "backup" + kSep + "_fPhotos.zip";
    // Each case sets one status when the editor opens and another while it is open; the expected
    // status is always the one set meanwhile.
    const struct {
        const char* what;
        bool withMainWindow;
        JobStatus atOpen;
        JobStatus meanwhile;
        JobStatus expected;
        // The title and the destination stay: the job's catalogue is the
        // same, with the backup made meanwhile.
        bool samePlace;
    } cases[] = {
        {"a backup starts meanwhile", true, JobStatusScheduled, JobStatusRunning, JobStatusRunning, false},
        {"a backup ends meanwhile", true, JobStatusRunning, JobStatusScheduled, JobStatusScheduled, false},
        {"a backup fails meanwhile", true, JobStatusRunning, JobStatusFailed, JobStatusFailed, false},
        {"the title and the destination kept", true, JobStatusRunning, JobStatusScheduled, JobStatusScheduled, true},
        // Last: the main window is taken away.
        {"no main window yet", false, JobStatusScheduled, JobStatusRunning, JobStatusRunning, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Only the last case removes the interface manager, so every earlier case still has rows
        // to compare.
        if (!each.withMainWindow)
            delete Manager::Instance()->RemoveInterfaceManager();
        JobManager fresh;
        underTest = &fresh;
        fresh.SetJobFileStore(&files);
        Job listed = ScheduledJob("Photos");
        ASSERT_TRUE(fresh.AddJob(listed, -1));
        fresh.SetJobStatus(listed, each.atOpen);
        Job edited;
        // Runs inside the editor's Edit, so every change made here happens while the editor is
        // open on its copy. That copy is equal to the listed job, so the status, backup and note
        // calls reach the listed one.
        editor.change = [&](Job& job) {
            // An operation changes the listed job while the editor is open.
            fresh.SetJobStatus(job, each.meanwhile);
            fresh.AddBackup(job, created, archive, "Full");
            fresh.SetBackupNote(job, archive, "before the move");
            // Source statistics are set directly on the listed job.
            fresh.ForEachListedJob([](Job& each) {
                each.SetSourceSize(4096);
                each.SetSourceFileCount(3);
            });
            // The user changes every field the editor shows.
            if (!each.samePlace)
                job.SetTitle("Pictures");
            job.SetDescription("edited");
            job.SetDataType(JobDataAudioVideo);
            job.SetComparisonMode(ComparisonSha1Hash);
            job.SetCompressionLevel(9);
            job.SetUseVss(true);
            job.SetSource(kSep + "home" + kSep + "u" + kSep + "pictures" + kSep);
            if (!each.samePlace)
                job.SetDestination(kSep + "media" + kSep + "disk" + kSep);
            job.SetIncludedFileFilter("*.jpg");
            job.SetExcludedFileFilter("*.tmp");
            job.AddExcludedFile(kSep + "home" + kSep + "u" + kSep + "pictures" + kSep + "big.raw");
            job.AddExcludedFolder(kSep + "home" + kSep + "u" + kSep + "pictures" + kSep + "cache" + kSep);
            job.AddPreBackupAction("action: command:mount /media/disk");
            job.AddPostBackupAction("action: shutdown");
            Schedule weekly;
            weekly.SetTitle("Weekly");
            weekly.full = Weekly("Sunday", {18, 0, 0});
            job.AddSchedule(weekly);
            // The copy as the editor will save it, kept for comparing the file fields.
            edited = job;
        };
        Job job = fresh.FindJobByTitle("Photos");

        EXPECT_TRUE(fresh.EditJob(job));

        const wxString title = each.samePlace ? "Photos" : "Pictures";
        const Job after = fresh.FindJobByTitle(title);
        EXPECT_EQ(TitlesOf(fresh), Titles{title});
        // JobFileText covers the fields the job file holds, which are the fields the editor shows.
        EXPECT_EQ(quorvel::test::JobFileText(after), quorvel::test::JobFileText(edited))
            << "every field the editor shows is the edited one";
        EXPECT_EQ(after.GetStatus(), each.expected);
        if (each.samePlace) {
            ASSERT_EQ(after.GetBackups().size(), 1u) << "the backup made meanwhile stays catalogued";
            EXPECT_EQ(after.GetBackups().begin()->second.first, archive);
            ASSERT_EQ(after.GetBackupNotes().size(), 1u);
            EXPECT_EQ(after.GetBackupNotes()[0].second, "before the move");
        } else {
            EXPECT_TRUE(after.GetBackups().empty()) << "the backups stay with the old title and destination";
            EXPECT_TRUE(after.GetBackupNotes().empty());
        }
        // Source size and file count come from the listed job, as set while the editor was open.
        EXPECT_EQ(after.GetSourceSize(), 4096u);
        EXPECT_EQ(after.GetSourceFileCount(), 3);
        EXPECT_EQ(quorvel::test::AllFieldsText(job), quorvel::test::AllFieldsText(after))
            << "the caller's copy is the job as listed";
        if (each.withMainWindow) {
            EXPECT_EQ(window.rows, Titles{title});
        }
        // Emptied for the next case, which uses a new collection with the same window.
        window.rows.clear();
    }
    underTest = &jobs;
}

// Given another destination in the editor, its title kept, a job lists the
// backups catalogued in its new backup folder, as it would after a restart:
// none in a new folder, those of the folder when it holds some; never those
// of the folder it left.
TEST_F(JobManagerTest, EditJobThatMovesTheDestinationUnderTheSameTitleListsTheBackupsOfTheNewPlace)
{
    // Every destination ends with a separator.
    const auto destination = [this](const char* name) { return PathOf(name) + kSep; };
    // Catalogues one archive of "Photos" in the destination, on disk.
    const auto catalogued = [&](const char* place, int day) {
        // Makes the destination with mode 0700 and its backup folder, writes an archive there and
        // catalogues it on disk, dated the given day of May 2016. The old and other disks
        // therefore hold different archives.
        Job there = MakeJob("Photos");
        there.SetDestination(destination(place));
        EXPECT_TRUE(wxFileName::Mkdir(there.GetDestination(), 0700, wxPATH_MKDIR_FULL));
        EXPECT_TRUE(there.CreateBackupFolder());
        const wxString archive = there.GetBackupFolder() + wxString::Format("Full_Photos_%d.zip", day);
        quorvel::test::WriteBytes(archive, "an archive");
        const wxDateTime created(day, wxDateTime::May, 2016, 13, 45, 10);
        EXPECT_TRUE(BackupEngine::AppendBackupsListEntry(there, archive, "Full", created));
        return archive;
    };
    // The listed job starts on the old disk, which holds the day-14 archive; the other disk holds
    // the day-15 one.
    const wxString old = catalogued("old disk", 14);
    const wxString other = catalogued("other disk", 15);
    const struct {
        const char* what;
        const char* place;
        std::vector<wxString> archives;
        const char* available;
    } cases[] = {
        {"a new folder", "new disk", {}, "Backups Available: No Backups Available"},
        {"a folder with backups of the title", "other disk", {other}, "Backups Available: 1"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        JobManager fresh;
        underTest = &fresh;
        fresh.SetJobFileStore(&files);
        Job listed = MakeJob("Photos");
        listed.SetDestination(destination("old disk"));
        // Loads the old disk's catalogue into the job, so it starts with one backup listed.
        BackupEngine::ReadBackupsList(listed);
        ASSERT_EQ(listed.GetBackups().size(), 1u);
        ASSERT_TRUE(fresh.AddJob(listed, -1));
        // Only the destination changes; the title stays Photos.
        editor.change = [&](Job& job) { job.SetDestination(destination(each.place)); };
        Job job = fresh.FindJobByTitle("Photos");

        EXPECT_TRUE(fresh.EditJob(job));

        const Job after = fresh.FindJobByTitle("Photos");
        EXPECT_EQ(after.GetDestination(), destination(each.place));
        std::vector<wxString> archives;
        for (const auto& backup : after.GetBackups())
            archives.push_back(backup.second.first);
        EXPECT_EQ(archives, each.archives) << "never " << old;
        // fields[3] is the Backups Available text. There is one detail row per catalogued archive:
        // none for the new disk, one for the other disk.
        EXPECT_EQ(BuildJobDetails(after).fields[3], each.available);
        EXPECT_EQ(BuildJobDetails(after).rows.size(), each.archives.size());
        window.rows.clear();
    }
    underTest = &jobs;
}

// Whether the job is scheduled follows the edited schedules, as the editor
// stores them; a disabled job whose schedule the user enables is scheduled.
TEST_F(JobManagerTest, EditJobThatEnablesOrDisablesTheSchedulesSetsScheduledOrDisabled)
{
    // Idle's only schedule is not enabled and the job is stored as Disabled; the edit enables that
    // schedule.
    Job idle = MakeJob("Idle");
    Schedule nightly;
    nightly.SetTitle("Nightly");
    nightly.full = Daily({2, 0, 0});
    idle.AddSchedule(nightly);
    idle.SetStatus(JobStatusDisabled);
    ASSERT_TRUE(jobs.AddJob(idle, -1));
    Job scheduled = ScheduledJob("Busy");
    ASSERT_TRUE(jobs.AddJob(scheduled, -1));

    // GetSchedules gives the schedules of the editor's copy, to be changed in place.
    editor.change = [](Job& job) { job.GetSchedules()[0].SetEnabled(true); };
    Job job = jobs.FindJobByTitle("Idle");
    EXPECT_TRUE(jobs.EditJob(job));
    EXPECT_EQ(jobs.FindJobByTitle("Idle").GetStatus(), JobStatusScheduled);

    editor.change = [](Job& job) { job.GetSchedules()[0].SetEnabled(false); };
    job = jobs.FindJobByTitle("Busy");
    EXPECT_TRUE(jobs.EditJob(job));
    // Busy got its enabled schedule from ScheduledJob; the edit turns it off.
    EXPECT_EQ(jobs.FindJobByTitle("Busy").GetStatus(), JobStatusDisabled);
}

TEST_F(JobManagerTest, EditJobThatDisablesEveryScheduleStopsTheSharedTimer)
{
    Job scheduled = ScheduledJob("Photos");
    ASSERT_TRUE(jobs.AddJob(scheduled, -1));
    // The copy holds the listed job's timer, so the check after the edit looks at that same timer.
    Job job = jobs.FindJobByTitle("Photos");
    ASSERT_TRUE(job.GetTimer() && job.GetTimer()->IsRunning());
    editor.change = [](Job& edited) {
        edited.SetDescription("by hand only");
        edited.GetSchedules()[0].SetEnabled(false);
    };

    EXPECT_TRUE(jobs.EditJob(job));

    EXPECT_FALSE(job.GetTimer()->IsRunning()) << "it would still start the old job's backups";
}

TEST_F(JobManagerTest, EditJobThatIsCancelledOrHasNoEditorChangesNothing)
{
    AddJobs({"Photos"});
    ForgetCalls();
    editor.change = [](Job& job) { job.SetTitle("Changed"); };
    Job job = jobs.FindJobByTitle("Photos");

    // The editor cancels, and change is not run.
    editor.saves = false;
    EXPECT_FALSE(jobs.EditJob(job));
    // With the editor uninstalled, EditJob returns false without any call, so the editor counts
    // one call in all.
    editorInstalled.Uninstall();
    editor.saves = true;
    EXPECT_FALSE(jobs.EditJob(job));

    EXPECT_EQ(editor.calls.size(), 1u);
    // The caller's job keeps its title after both attempts.
    EXPECT_EQ(job.GetTitle(), "Photos");
    EXPECT_EQ(ListedTitles(), Titles{"Photos"});
    EXPECT_EQ(window.rows, Titles{"Photos"});
    EXPECT_TRUE(tray.tooltips.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(JobManagerTest, EditJobRefusesATitleThatIsTakenOrCannotNameAFileAndKeepsTheOriginal)
{
    AddJobs({"Photos", "Music"});
    const struct {
        const char* newTitle;
        const char* message;
    } cases[] = {
        {"Music", kTitleTaken}, {"", kTitleEmpty}, {"a:b", kTitleForbidden},
        {"..", kTitleDots}, {"a\\b", kTitleForbidden},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.newTitle);
        // Forgets the calls of the previous case.
        ForgetCalls();
        editor.change = [&](Job& job) {
            job.SetTitle(each.newTitle);
            job.SetDescription("edited");
        };
        Job job = jobs.FindJobByTitle("Photos");

        EXPECT_FALSE(jobs.EditJob(job));

        // One message per refusal, the one for its cause; the taken case uses the other listed
        // job's title.
        EXPECT_EQ(messages.errors, std::vector<wxString>{each.message});
        EXPECT_EQ(job.GetTitle(), "Photos");
        EXPECT_EQ(job.GetDescription(), MakeJob("Photos").GetDescription()) << "the refused edit is undone";
        EXPECT_EQ(ListedTitles(), (Titles{"Photos", "Music"}));
        EXPECT_EQ(jobs.FindJobByTitle("Photos").GetDescription(), MakeJob("Photos").GetDescription());
        EXPECT_EQ(window.rows, (Titles{"Photos", "Music"}));
        EXPECT_TRUE(tray.tooltips.empty());
        // No file is moved or written for a refused title.
        EXPECT_TRUE(files.calls.empty());
    }
}

TEST_F(JobManagerTest, EditJobOfAJobDeletedWhileTheEditorWasOpenChangesNothing)
{
    AddJobs({"Photos"});
    ForgetCalls();
    editor.change = [&](Job& job) {
        // Deletes the listed job while the editor holds its copy; row 0 shows it, since it is the
        // only job.
        jobs.DeleteJob(0, job);
        job.SetDescription("edited");
    };
    Job job = jobs.FindJobByTitle("Photos");

    // Saving an edit of a job that is no longer listed returns false and does not list it again.
    EXPECT_FALSE(jobs.EditJob(job));

    EXPECT_TRUE(ListedTitles().empty());
    EXPECT_TRUE(window.rows.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(JobManagerTest, EditJobOfAnUnlistedJobOnlyEditsItAndStillRefusesATakenTitle)
{
    AddJobs({"Music"});
    ForgetCalls();
    // A job that was never added: the edit changes only this copy.
    Job beingLoaded = MakeJob("Broken");

    editor.change = [](Job& job) { job.SetTitle("Fixed"); };
    EXPECT_TRUE(jobs.EditJob(beingLoaded));
    EXPECT_EQ(beingLoaded.GetTitle(), "Fixed");

    editor.change = [](Job& job) { job.SetTitle("Music"); };
    // Music is listed, so the title is refused and the copy keeps Fixed.
    EXPECT_FALSE(jobs.EditJob(beingLoaded));
    EXPECT_EQ(beingLoaded.GetTitle(), "Fixed");
    EXPECT_EQ(messages.errors, std::vector<wxString>{kTitleTaken});

    EXPECT_EQ(ListedTitles(), Titles{"Music"});
    EXPECT_EQ(window.rows, Titles{"Music"});
    EXPECT_TRUE(tray.tooltips.empty());
}

TEST_F(JobManagerTest, ReplaceJobRetitlesInPlaceRenamingTheFileBeforeWritingIt)
{
    // Scheduled, so it has a timer whose job must follow the rename.
    Job photos = ScheduledJob("Photos");
    AddJobs({"A"});
    ASSERT_TRUE(jobs.AddJob(photos, -1));
    AddJobs({"C"});
    ForgetCalls();
    Job job = jobs.FindJobByTitle("Photos");

    EXPECT_TRUE(jobs.ReplaceJob(job, "Pictures"));

    EXPECT_EQ(job.GetTitle(), "Pictures");
    EXPECT_EQ(window.rows, (Titles{"A", "Pictures", "C"}));
    // The row stays second; the job goes to the end of the list.
    EXPECT_EQ(ListedTitles(), (Titles{"A", "C", "Pictures"}));
    EXPECT_EQ(files.calls, (std::vector<wxString>{"move Photos to Pictures", "save Pictures"}));
    EXPECT_EQ(tray.tooltips, std::vector<wxString>{Tooltip(3)});
    const Job renamed = jobs.FindJobByTitle("Pictures");
    ASSERT_TRUE(renamed.GetTimer());
    EXPECT_EQ(renamed.GetTimer()->GetJob().GetTitle(), "Pictures") << "the timer backs up the renamed job";
    EXPECT_TRUE(messages.errors.empty());
}

// The rename box is modal too: a backup may be catalogued while it is open.
TEST_F(JobManagerTest, ReplaceJobKeepsWhatChangedInTheListedJobMeanwhile)
{
    AddJobs({"Photos"});
    Job job = jobs.FindJobByTitle("Photos");
    const wxDateTime created(14, wxDateTime::May, 2016, 13, 45, 10);
    // Changes to the listed job made before the rename.
    jobs.SetJobStatus(job, JobStatusRunning);
    jobs.AddBackup(job, created, "/mnt/backup/_fPhotos.zip", "Full");

    EXPECT_TRUE(jobs.ReplaceJob(job, "Pictures"));

    const Job renamed = jobs.FindJobByTitle("Pictures");
    EXPECT_EQ(renamed.GetStatus(), JobStatusRunning);
    EXPECT_TRUE(renamed.GetBackups().empty()) << "the backups stay with the old title";
    EXPECT_EQ(quorvel::test::AllFieldsText(job), quorvel::test::AllFieldsText(renamed))
        << "the caller's copy is the job as listed";
}

TEST_F(JobManagerTest, ReplaceJobUnderTheSameTitleRewritesItsFileAndNeverDeletesIt)
{
    AddJobs({"Photos", "Music"});
    // An empty title keeps the old one, so both cases only rewrite the file.
    for (const char* newTitle : {"Photos", ""}) {
        SCOPED_TRACE(newTitle);
        ForgetCalls();
        Job job = jobs.FindJobByTitle("Photos");

        EXPECT_TRUE(jobs.ReplaceJob(job, newTitle));

        EXPECT_EQ(job.GetTitle(), "Photos");
        // No move and no delete: the file is written under its own name.
        EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos"});
        EXPECT_EQ(window.rows, (Titles{"Photos", "Music"}));
    }
}

TEST_F(JobManagerTest, ReplaceJobRefusesATitleThatIsTakenOrCannotNameAFileAndKeepsTheJob)
{
    AddJobs({"Photos", "Music"});
    // Unlike the editor, the rename does not refuse an empty title; it keeps the old title
    // instead.
    const struct {
        const char* newTitle;
        const char* message;
    } cases[] = {
        {"Music", kTitleTaken}, {"a:b", kTitleForbidden}, {".", kTitleDots}, {"a\\b", kTitleForbidden},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.newTitle);
        ForgetCalls();
        Job job = jobs.FindJobByTitle("Photos");

        EXPECT_FALSE(jobs.ReplaceJob(job, each.newTitle));

        EXPECT_EQ(messages.errors, std::vector<wxString>{each.message});
        EXPECT_EQ(job.GetTitle(), "Photos");
        EXPECT_EQ(ListedTitles(), (Titles{"Photos", "Music"}));
        EXPECT_EQ(window.rows, (Titles{"Photos", "Music"}));
        EXPECT_TRUE(files.calls.empty()) << "the job keeps its file";
        EXPECT_TRUE(tray.tooltips.empty());
    }
}

TEST_F(JobManagerTest, ReplaceJobGivesTheFileItsOldNameBackWhenTheNewOneCannotBeWritten)
{
    AddJobs({"Photos"});
    ForgetCalls();
    files.failSaves = true;
    Job job = jobs.FindJobByTitle("Photos");

    // The result is not checked here, only the order of the file calls.
    jobs.ReplaceJob(job, "Pictures");

    // The failed write is followed by a move back to the old name.
    EXPECT_EQ(files.calls, (std::vector<wxString>{"move Photos to Pictures", "save Pictures", "move Pictures to Photos"}));
}

// A file that keeps its old name, or whose new content could not be
// written, leaves the job as it was, its schedules running; the user is
// told, also when the file could not take its old name back.
TEST_F(JobManagerTest, ARetitlingWhoseFileCannotBeRenamedOrWrittenKeepsTheOldTitle)
{
    const wxString notRenamed = "The job file could not be renamed:\ncannot rename Photos to Pictures: Permission denied";
    const wxString notSaved = "The job file could not be saved:\ncannot write Pictures: No space left on device";
    const std::vector<wxString> renamedAndBack = {"move Photos to Pictures", "save Pictures",
                                                  "move Pictures to Photos"};
    const auto rename = [](JobManager& jobs, Job& job) { return jobs.ReplaceJob(job, "Pictures"); };
    const auto edit = [](JobManager& jobs, Job& job) { return jobs.EditJob(job); };
    // Each name gives the way in and the failure. A file that cannot be moved stops after the
    // move. A write that fails is followed by a move back. If that move fails too, its reason is
    // added on a new line of the same message.
    const struct {
        const char* name;
        std::function<bool(JobManager&, Job&)> retitle;
        std::vector<wxString> unmovable;
        bool failSaves;
        std::vector<wxString> calls;
        wxString told;
    } cases[] = {
        {"Rename, not renamed", rename, {"Photos"}, false, {"move Photos to Pictures"}, notRenamed},
        {"Edit, not renamed", edit, {"Photos"}, false, {"move Photos to Pictures"}, notRenamed},
        {"Rename, not written", rename, {}, true, renamedAndBack, notSaved},
        {"Edit, not written", edit, {}, true, renamedAndBack, notSaved},
        {"Rename, not written nor renamed back", rename, {"Pictures"}, true, renamedAndBack,
         notSaved + "\ncannot rename Pictures to Photos: Permission denied"},
    };
    // Used only by the Edit cases; Rename takes the title directly.
    editor.change = [](Job& job) { job.SetTitle("Pictures"); };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case starts from an empty list; the failure flags are still off at this point.
        jobs.DeleteAllJobs();
        AddJobs({"A"});
        Job photos = ScheduledJob("Photos");
        ASSERT_TRUE(jobs.AddJob(photos, -1));
        // held shares the listed job's timer, so the check after the failure can see that it still
        // runs.
        const Job held = jobs.FindJobByTitle("Photos");
        ForgetCalls();
        editor.refusedOnPages.clear();
        // Set after the jobs are added, so only the retitling meets the failures.
        files.unmovable = each.unmovable;
        files.failSaves = each.failSaves;
        Job job = held;

        EXPECT_FALSE(each.retitle(jobs, job));

        EXPECT_EQ(messages.errors, std::vector<wxString>{each.told});
        EXPECT_EQ(files.calls, each.calls);
        EXPECT_EQ(job.GetTitle(), "Photos");
        EXPECT_EQ(ListedTitles(), (Titles{"A", "Photos"}));
        EXPECT_EQ(window.rows, (Titles{"A", "Photos"}));
        EXPECT_TRUE(held.GetTimer()->IsRunning());
        // Only the Edit cases call the editor; the refusal is told on kShownJobEditorPage, and the
        // editor is not closed.
        if (!editor.calls.empty()) {
            EXPECT_EQ(editor.refusedOnPages, std::vector<int>{kShownJobEditorPage}) << "the editor stays open";
        }
        // Reset so the next case's DeleteAllJobs and adds succeed.
        files.unmovable.clear();
        files.failSaves = false;
    }
}

TEST_F(JobManagerTest, ReplaceJobOfAnUnlistedJobDoesNothing)
{
    AddJobs({"Photos"});
    ForgetCalls();
    // The same title but another description, so it is not equal to the listed job and is not
    // found.
    Job job = MakeJob("Photos", "another description");

    EXPECT_FALSE(jobs.ReplaceJob(job, "Pictures"));

    EXPECT_EQ(job.GetTitle(), "Photos");
    EXPECT_EQ(ListedTitles(), Titles{"Photos"});
    EXPECT_EQ(window.rows, Titles{"Photos"});
    EXPECT_TRUE(files.calls.empty());
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(JobManagerTest, DeleteJobStopsTheJobAndRemovesItItsRowAndItsFile)
{
    AddJobs({"A"});
    Job photos = ScheduledJob("Photos");
    ASSERT_TRUE(jobs.AddJob(photos, -1));
    AddJobs({"C"});
    const Job held = jobs.FindJobByTitle("Photos");
    ASSERT_TRUE(held.GetTimer() && held.GetTimer()->IsRunning());
    ForgetCalls();

    // Row 1 belongs to Photos, between A and C.
    jobs.DeleteJob(1, held);

    EXPECT_EQ(ListedTitles(), (Titles{"A", "C"}));
    EXPECT_EQ(window.rows, (Titles{"A", "C"}));
    EXPECT_EQ(files.calls, std::vector<wxString>{"delete Photos"});
    // held shares the deleted job's timer.
    EXPECT_FALSE(held.GetTimer()->IsRunning()) << "a deleted job's timer is stopped";
    EXPECT_EQ(tray.tooltips, std::vector<wxString>{Tooltip(2)});
}

TEST_F(JobManagerTest, DeleteJobFindsTheJobsOwnRowAndIgnoresAnUnlistedTitle)
{
    AddJobs({"A", "Photos", "C"});
    ForgetCalls();

    // Row 0 shows A, yet Photos is deleted: its row is found by its title.
    jobs.DeleteJob(0, MakeJob("Photos"));
    EXPECT_EQ(window.rows, (Titles{"A", "C"})) << "row 0 shows another job";

    // An unlisted title deletes nothing, not even the row given.
    jobs.DeleteJob(0, MakeJob("Unlisted"));
    EXPECT_EQ(window.rows, (Titles{"A", "C"}));
    EXPECT_EQ(ListedTitles(), (Titles{"A", "C"}));
    EXPECT_EQ(files.calls, std::vector<wxString>{"delete Photos"});
    EXPECT_EQ(tray.tooltips, std::vector<wxString>{Tooltip(2)});
}

TEST_F(JobManagerTest, DeleteAllJobsDeletesEveryFileAndStopsEveryTimer)
{
    Job first = ScheduledJob("Photos");
    Job second = ScheduledJob("Music");
    ASSERT_TRUE(jobs.AddJob(first, -1));
    ASSERT_TRUE(jobs.AddJob(second, -1));
    // Copies holding the listed jobs' timers, to check them after the list is emptied.
    const std::vector<Job> held = jobs.GetJobs();
    ForgetCalls();

    jobs.DeleteAllJobs();

    // The files are deleted in list order.
    EXPECT_EQ(files.calls, (std::vector<wxString>{"delete Photos", "delete Music"}));
    for (const Job& job : held) {
        SCOPED_TRACE(job.GetTitle());
        ASSERT_TRUE(job.GetTimer());
        EXPECT_FALSE(job.GetTimer()->IsRunning());
    }
    EXPECT_TRUE(ListedTitles().empty());
}

TEST_F(JobManagerTest, WithoutTheInterfaceManagerTheListStillChangesAndNoneIsMade)
{
    // With no interface manager the collection makes no rows, cells or tooltips, even after the
    // event loop has run.
    delete Manager::Instance()->RemoveInterfaceManager();

    AddJobs({"Photos", "Music"});
    Job job = jobs.FindJobByTitle("Photos");
    EXPECT_TRUE(jobs.ReplaceJob(job, "Pictures"));
    jobs.DeleteJob(0, MakeJob("Music"));
    jobs.SetJobStatus(job, JobStatusRunning);
    DrainEventLoop();

    EXPECT_EQ(ListedTitles(), Titles{"Pictures"});
    EXPECT_EQ(InterfaceManager::instance, nullptr);
    EXPECT_TRUE(window.rows.empty());
    EXPECT_TRUE(tray.tooltips.empty());
}

TEST_F(JobManagerTest, TheJobsFolderHoldsOneFilePerJobThroughRenamesAndDeletion)
{
    // With no store the collection writes real files to JobsFolder(), each named after its title
    // with .quorveljob added.
    jobs.SetJobFileStore(nullptr);
    const auto fileOf = [](const char* title) { return JobsFolder() + title + ".quorveljob"; };
    Job job = MakeJob("Photos");
    ASSERT_TRUE(jobs.AddJob(job, -1));
    // AddJob writes no file, so the file is saved here by hand.
    ASSERT_TRUE(jobs.SaveJobFile(job));
    ASSERT_TRUE(wxFileExists(fileOf("Photos")));

    // ReplaceJob retitles the caller's job as well, so job is "Pictures" from here on.
    ASSERT_TRUE(jobs.ReplaceJob(job, "Pictures"));
    EXPECT_TRUE(wxFileExists(fileOf("Pictures")));
    EXPECT_FALSE(wxFileExists(fileOf("Photos")));

    // The same title again: the file is written in place and not deleted.
    ASSERT_TRUE(jobs.ReplaceJob(job, "Pictures"));
    EXPECT_TRUE(wxFileExists(fileOf("Pictures"))) << "the file just written stays";

    // Row 0 is the only row.
    jobs.DeleteJob(0, job);
    EXPECT_FALSE(wxFileExists(fileOf("Pictures")));
}

namespace {

// A folder's regular files by name, with their bytes.
using FolderFiles = std::map<std::string, std::string>;

FolderFiles FilesIn(const wxString& folder)
{
    FolderFiles files;
    // Only entries with a size of zero or more are read.
    for (const auto& [name, size] : quorvel::test::DiskFlushes::EntriesOf(folder)) {
        if (size >= 0)
            files[name] = quorvel::test::ReadBytes(folder + wxString::FromUTF8(name));
    }
    return files;
}

// Makes a job titled `title` the only one listed and the only one of the
// Jobs folder, its file written.
Job OnlySavedJob(JobManager& jobs, const wxString& title)
{
    // Empties the list, deleting its job files, then removes the folder so that no file from an
    // earlier case is left.
    jobs.DeleteAllJobs();
    quorvel::test::RemoveTree(JobsFolder().ToStdString());
    Job job = MakeJob(title);
    EXPECT_TRUE(jobs.AddJob(job, -1));
    EXPECT_TRUE(jobs.SaveJobFile(job));
    return job;
}

// The titles a start lists from a Jobs folder holding `files`, and the
// notifications it adds.
Titles TitlesAStartLists(const FolderFiles& files, std::vector<wxString>& notified)
{
    // Rebuilds the folder from the snapshot alone, so each moment is loaded on its own.
    quorvel::test::RemoveTree(JobsFolder().ToStdString());
    for (const auto& [name, bytes] : files)
        quorvel::test::WriteBytes(JobsFolder() + wxString::FromUTF8(name), bytes);
    Titles listed;
    SettingsFileParser::JobCollectionSteps steps;
    // LoadJobs sees a list made of the titles accepted so far; every job it adds is accepted and
    // its title recorded.
    steps.listedJobs = [&] {
        std::vector<Job> jobs;
        for (const wxString& title : listed)
            jobs.push_back(MakeJob(title));
        return jobs;
    };
    steps.addJob = [&](Job& job) {
        listed.push_back(job.GetTitle());
        return true;
    };
    const SettingsFileParser::JobCollectionSteps previousSteps = SettingsFileParser::ReplaceJobCollectionSteps(steps);
    // Imports are turned off for the load, and the previous import step is restored afterwards.
    const SettingsFileParser::ImportStep import = SettingsFileParser::ReplaceJobsImport(nullptr);
    Logger* logger = Manager::Instance()->GetLogger();
    // Copies the queue while holding the logger's notifications mutex.
    const auto queued = [logger] {
        std::lock_guard<std::mutex> lock(logger->GetNotificationsMutex());
        return std::vector<wxString>(logger->GetNotifications().begin(), logger->GetNotifications().end());
    };
    // Counted before the load, so only what LoadJobs adds is returned.
    const size_t before = queued().size();
    SettingsFileParser::LoadJobs();
    const std::vector<wxString> after = queued();
    notified.assign(after.begin() + static_cast<std::ptrdiff_t>(before), after.end());
    // Restored in the reverse order of replacement.
    SettingsFileParser::ReplaceJobsImport(import);
    SettingsFileParser::ReplaceJobCollectionSteps(previousSteps);
    return listed;
}

}  // namespace

// The job's file takes the new title's name as it is, then the new content;
// a file gone meanwhile is written anew, and a link in its place is renamed
// and replaced, never written through.
TEST_F(JobManagerTest, ARetitledJobsFileIsWrittenUnderTheNewTitleWhateverStoodUnderTheOld)
{
    // File keeps the written file; Missing deletes it; Link replaces it with a symlink to a copy
    // of its bytes elsewhere.
    enum class Old { File, Missing, Link };
    const struct {
        const char* what;
        Old old;
    } cases[] = {{"its file", Old::File}, {"no file", Old::Missing}, {"a link to a file elsewhere", Old::Link}};
    jobs.SetJobFileStore(nullptr);
    const wxString elsewhere = PathOf("elsewhere.quorveljob");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Job job = OnlySavedJob(jobs, "PC");
        const wxString oldFile = JobsFolder() + "PC.quorveljob";
        const std::string stored = quorvel::test::ReadBytes(oldFile);
        if (each.old != Old::File) {
            ASSERT_EQ(::unlink(oldFile.fn_str()), 0);
        }
        if (each.old == Old::Link) {
            quorvel::test::WriteBytes(elsewhere, stored);
            ASSERT_EQ(::symlink(elsewhere.fn_str(), oldFile.fn_str()), 0);
        }

        // Succeeds even when the old file is missing.
        ASSERT_TRUE(jobs.ReplaceJob(job, "PC2"));

        const FolderFiles files = FilesIn(JobsFolder());
        // One file only, under the new name, and it reads back with the new title.
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(files.begin()->first, "PC2.quorveljob");
        Job read;
        ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobsFolder() + "PC2.quorveljob", read));
        EXPECT_EQ(read.GetTitle(), "PC2");
        // Counted over every entry EntriesOf gives, without the size filter FilesIn applies.
        EXPECT_EQ(quorvel::test::DiskFlushes::EntriesOf(JobsFolder()).size(), 1u) << "no link left";
        if (each.old == Old::Link) {
            // The link's target keeps its bytes.
            EXPECT_EQ(quorvel::test::ReadBytes(elsewhere), stored);
        }
    }
}

// What a power cut leaves of the Jobs folder is what its last flush to disk
// saw: once a job file is saved, renamed or deleted, that is what the
// folder holds.
TEST_F(JobManagerTest, ASavedRenamedOrDeletedJobFileStaysSoAfterAPowerCut)
{
    jobs.SetJobFileStore(nullptr);
    // Records what the folder held at each flush to disk.
    quorvel::test::DiskFlushes flushes;
    const auto names = [] {
        std::vector<std::string> names;
        for (const auto& [name, size] : quorvel::test::DiskFlushes::EntriesOf(JobsFolder()))
            names.push_back(name);
        return names;
    };
    const auto expectOnDisk = [&](const std::vector<std::string>& expected) {
        EXPECT_EQ(names(), expected);
        // The folder as last flushed must equal the folder now, i.e. the latest change has reached
        // disk.
        EXPECT_EQ(flushes.LastSeenIn(JobsFolder()), quorvel::test::DiskFlushes::EntriesOf(JobsFolder()));
    };
    Job job = MakeJob("PC");
    ASSERT_TRUE(jobs.AddJob(job, -1));
    ASSERT_TRUE(jobs.SaveJobFile(job));
    expectOnDisk({"PC.quorveljob"});

    ASSERT_TRUE(jobs.ReplaceJob(job, "PC2"));
    expectOnDisk({"PC2.quorveljob"});

    jobs.DeleteJob(0, job);
    expectOnDisk({});
}

// A power cut keeps of the Jobs folder what was on disk at some moment of a
// retitling: at every flush to disk, and before and after. From each the
// next start lists the job once, under one of its two titles, without a
// word of another file.
TEST_F(JobManagerTest, APowerCutAtAnyMomentOfARetitlingLeavesTheJobListedOnceUnderOneOfItsTitles)
{
    const struct {
        const char* name;
        std::function<bool(JobManager&, Job&)> retitle;
    } cases[] = {
        {"Rename", [](JobManager& jobs, Job& job) { return jobs.ReplaceJob(job, "PC2"); }},
        {"Edit", [](JobManager& jobs, Job& job) { return jobs.EditJob(job); }},
    };
    jobs.SetJobFileStore(nullptr);
    editor.change = [](Job& job) { job.SetTitle("PC2"); };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Job job = OnlySavedJob(jobs, "PC");
        // The first moment is the folder before the retitling.
        std::vector<FolderFiles> moments = {FilesIn(JobsFolder())};
        {
            // Each flush adds a snapshot. The watch ends with the block, before the final snapshot
            // is taken.
            platform::DiskSyncWatch watch([&](const wxString&, bool) { moments.push_back(FilesIn(JobsFolder())); });
            ASSERT_TRUE(each.retitle(jobs, job));
        }
        moments.push_back(FilesIn(JobsFolder()));
        // Before, after, and at least two flushes in between.
        ASSERT_GT(moments.size(), 3u) << "the retitling was never flushed";

        std::vector<Titles> listed;
        for (size_t moment = 0; moment < moments.size(); ++moment) {
            SCOPED_TRACE(::testing::Message() << "moment " << moment);
            std::vector<wxString> notified;
            listed.push_back(TitlesAStartLists(moments[moment], notified));
            EXPECT_TRUE(listed.back() == Titles{"PC"} || listed.back() == Titles{"PC2"})
                << "listed: " << wxJoin(wxArrayString(listed.back().size(), listed.back().data()), ',');
            // The text after << is built only when the check fails, so front() is read only when
            // there is a notification.
            EXPECT_TRUE(notified.empty()) << notified.front();
        }
        // The first moment lists the old title and the last moment the new one.
        EXPECT_EQ(listed.front(), Titles{"PC"});
        EXPECT_EQ(listed.back(), Titles{"PC2"});
    }
}

// ---- The job commands of the main window ----

namespace {

using quorvel::test::RecordingQuestions;

// The commands start statistics threads that hold on to their collection,
// so the collection under test lives on after the test, as the program's
// one does, and stays reachable to the end of the process.
JobManager& KeptCollection()
{
    // Makes a new collection per call and never deletes it, so each fixture starts with an empty
    // collection that any thread can still reach later.
    static auto* kept = new std::vector<JobManager*>;
    kept->push_back(new JobManager);
    return *kept->back();
}

// Runs the commands on a kept collection wired to the same fakes. TearDown clears its store
// pointer first, because the collection outlives the fixture's file store.
class JobCommandsTest : public JobManagerTest {
protected:
    void SetUp() override
    {
        JobManagerTest::SetUp();
        commands.SetJobFileStore(&files);
        // The lock probes check the commands' collection, not the fixture's.
        underTest = &commands;
        questionsInstalled = Installed<UserQuestions>(questions);
    }
    void TearDown() override
    {
        questionsInstalled.Uninstall();
        commands.SetJobFileStore(nullptr);
        JobManagerTest::TearDown();
    }

    void List(Job job)
    {
        // Takes the job by value, so AddJob gets a copy.
        ASSERT_TRUE(commands.AddJob(job, -1)) << job.GetTitle();
    }
    // Selects -1, meaning no row, when no row has the title.
    void Select(const wxString& title) { window.selected = window.FindJobRow(title); }
    Titles Listed() const { return TitlesOf(commands); }
    // The setting the delete commands read before asking.
    void SetAskJobDelete(bool ask) { Manager::Instance()->GetConfigManager()->SetBool("AskJobDelete", ask); }

    JobManager& commands = KeptCollection();
    RecordingQuestions questions;
    Installed<UserQuestions> questionsInstalled;
};

}  // namespace

TEST_F(JobCommandsTest, NewJobListsAndWritesTheSavedJobAndNothingWhenCancelledOrTitleTaken)
{
    List(MakeJob("Photos"));
    ForgetCalls();

    editor.saves = false;
    commands.NewJob();
    // A new job opens the editor with an empty title, not in editing mode, on page 0.
    EXPECT_EQ(editor.calls, std::vector<wxString>{"edit  editing=0 page=0"}) << "a new, empty job";
    EXPECT_EQ(Listed(), Titles{"Photos"});
    EXPECT_TRUE(files.calls.empty());

    editor.saves = true;
    // The editor hands back a whole new job.
    editor.change = [](Job& job) { job = MakeJob("Music"); };
    commands.NewJob();
    EXPECT_EQ(Listed(), (Titles{"Photos", "Music"}));
    EXPECT_EQ(window.rows, (Titles{"Photos", "Music"}));
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Music"});

    // The stand-in editor checks no title: a taken one must not overwrite
    // the other job's file.
    ForgetCalls();
    editor.change = [](Job& job) { job = MakeJob("Photos", "another"); };
    commands.NewJob();
    EXPECT_EQ(Listed(), (Titles{"Photos", "Music"}));
    EXPECT_TRUE(files.calls.empty());
    // The collection tells the user itself.
    EXPECT_EQ(messages.errors, std::vector<wxString>{kTitleTaken});
}

TEST_F(JobCommandsTest, EditAndEnableOpenTheirPagesAndRenameTheFileBeforeWritingIt)
{
    List(MakeJob("A"));
    List(MakeJob("Photos"));
    ForgetCalls();
    Select("Photos");
    editor.change = [](Job& job) { job.SetTitle("Pictures"); };

    // Edit with a new title renames the file before writing it, and the row stays in place.
    EXPECT_TRUE(commands.EditSelectedJobAndSave());
    EXPECT_EQ(window.rows, (Titles{"A", "Pictures"}));
    EXPECT_EQ(files.calls, (std::vector<wxString>{"move Photos to Pictures", "save Pictures"}));

    ForgetCalls();
    editor.change = nullptr;
    Select("Pictures");
    EXPECT_TRUE(commands.EditSelectedJob());
    EXPECT_EQ(editor.calls, std::vector<wxString>{"edit Pictures editing=1 page=1"}) << "Enable opens Schedules";
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Pictures"}) << "same title: the file is only rewritten";

    ForgetCalls();
    editor.saves = false;
    // A cancelled edit returns false.
    EXPECT_FALSE(commands.EditSelectedJobAndSave());
    EXPECT_TRUE(files.calls.empty()) << "cancelled";
}

TEST_F(JobCommandsTest, CommandsOnTheSelectedJobDoNothingWithoutASelectedRow)
{
    List(ScheduledJob("Photos"));
    ForgetCalls();
    // Nothing is selected, and the delete question is turned on, to show that no question is asked
    // either.
    window.selected = -1;
    SetAskJobDelete(true);

    EXPECT_FALSE(commands.EditSelectedJobAndSave());
    EXPECT_FALSE(commands.EditSelectedJob());
    commands.DisableSelectedJob();
    commands.DuplicateSelectedJob();
    commands.RenameSelectedJob();
    commands.DeleteSelectedJob();

    EXPECT_TRUE(editor.calls.empty());
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_TRUE(files.calls.empty()) << "no file for a job edited from nothing";
    EXPECT_EQ(Listed(), Titles{"Photos"});
    EXPECT_EQ(commands.FindJobByTitle("Photos").GetStatus(), JobStatusScheduled);
}

TEST_F(JobCommandsTest, DuplicateKeepsSchedulesAndStatusButNotBackupsNotesOrTimer)
{
    Job photos = ScheduledJob("Photos");
    // Status, source size, a backup and a note are set before listing, to see which of them the
    // copy takes.
    photos.SetStatus(JobStatusWarnings);
    photos.SetSourceSize(1234);
    photos.AddBackup(wxDateTime(14, wxDateTime::May, 2016, 13, 45, 10), "/b/Photos_1.zip", "Full");
    photos.SetBackupNote("/b/Photos_1.zip", "before the move");
    List(photos);
    ForgetCalls();
    Select("Photos");

    commands.DuplicateSelectedJob();

    // The copy gets the title plus " - Copy" and is appended.
    EXPECT_EQ(Listed(), (Titles{"Photos", "Photos - Copy"}));
    EXPECT_EQ(window.rows, (Titles{"Photos", "Photos - Copy"}));
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos - Copy"});
    const Job original = commands.FindJobByTitle("Photos");
    const Job copy = commands.FindJobByTitle("Photos - Copy");
    EXPECT_EQ(copy.GetSchedules(), original.GetSchedules());
    EXPECT_FALSE(copy.IsDisabled());
    EXPECT_EQ(copy.GetStatus(), JobStatusWarnings);
    EXPECT_EQ(copy.GetSource(), original.GetSource());
    EXPECT_EQ(copy.GetDescription(), original.GetDescription());
    EXPECT_TRUE(copy.GetBackups().empty());
    EXPECT_TRUE(copy.GetBackupNotes().empty());
    EXPECT_EQ(original.GetBackups().size(), 1u) << "the backups stay with the original";
    ASSERT_TRUE(copy.GetTimer());
    ASSERT_TRUE(original.GetTimer());
    EXPECT_NE(copy.GetTimer(), original.GetTimer()) << "the copy runs on a timer of its own";
    EXPECT_TRUE(copy.GetTimer()->IsRunning());
    EXPECT_TRUE(original.GetTimer()->IsRunning());
    EXPECT_EQ(copy.GetTimer()->GetJob().GetTitle(), "Photos - Copy");
    EXPECT_EQ(original.GetTimer()->GetJob().GetTitle(), "Photos");

    // A second copy takes the next free title, and so does a third, also
    // where the free one is taken in another case.
    ForgetCalls();
    // The second copy becomes "Photos - Copy 2".
    commands.DuplicateSelectedJob();
    // Takes "Copy 3" in lower case. The third copy skips it and becomes "Copy 4", because titles
    // that are alike ignoring case count as taken.
    List(MakeJob("photos - copy 3"));
    // Selected again after the new row.
    Select("Photos");
    commands.DuplicateSelectedJob();
    EXPECT_EQ(Listed(), (Titles{"Photos", "Photos - Copy", "Photos - Copy 2", "photos - copy 3", "Photos - Copy 4"}));
    EXPECT_EQ(files.calls, (std::vector<wxString>{"save Photos - Copy 2", "save Photos - Copy 4"}));
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(JobCommandsTest, RenameAsksForTheTitleAndRefusesWhatCannotBeATitle)
{
    List(MakeJob("A"));
    List(MakeJob("Photos"));
    List(MakeJob("C"));
    // An empty answer changes nothing and says nothing. The other answers are refused with their
    // own message, except Pictures, which is renamed in place with the file moved and then
    // written.
    const struct {
        const char* answer;
        Titles rows;
        std::vector<wxString> files;
        std::vector<wxString> errors;
    } cases[] = {
        {"", {"A", "Photos", "C"}, {}, {}},
        {"Ph:otos", {"A", "Photos", "C"}, {}, {kTitleForbidden}},
        {"..", {"A", "Photos", "C"}, {}, {kTitleDots}},
        {"C", {"A", "Photos", "C"}, {}, {kTitleTaken}},
        {"Pictures", {"A", "Pictures", "C"}, {"move Photos to Pictures", "save Pictures"}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.answer);
        ForgetCalls();
        questions.asked.clear();
        // Row 1 is Photos in every case; Pictures is the last case, so its rename does not affect
        // the others.
        window.selected = 1;
        // The answer the recording questions give to the next text question.
        questions.texts = {each.answer};

        commands.RenameSelectedJob();

        // The caption, the prompt and the current title as the default, joined by "|".
        EXPECT_EQ(questions.asked, std::vector<wxString>{"Rename Job|Enter a new title: |Photos"});
        EXPECT_EQ(window.rows, each.rows) << "renamed in place";
        EXPECT_EQ(files.calls, each.files);
        EXPECT_EQ(messages.errors, each.errors);
    }
}

TEST_F(JobCommandsTest, DeleteAsksUnderAskJobDeleteAndRemembersTheCheckBox)
{
    // The answer is {yes, don't ask again}. A ticked box turns AskJobDelete off whatever the
    // reply; with no question asked, the setting stays off as it was set.
    const struct {
        const char* what;
        bool ask;
        UserQuestions::Answer answer;
        bool deleted;
        bool askAfter;
    } cases[] = {
        {"no question", false, {}, true, false},
        {"Yes", true, {true, false}, true, true},
        {"No", true, {false, false}, false, true},
        {"No, don't ask again", true, {false, true}, false, false},
        {"Yes, don't ask again", true, {true, true}, true, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        List(MakeJob("A"));
        List(MakeJob("Photos"));
        Select("Photos");
        SetAskJobDelete(each.ask);
        questions.asked.clear();
        questions.answers = {each.answer};
        ForgetCalls();

        commands.DeleteSelectedJob();

        EXPECT_EQ(questions.asked.size(), each.ask ? 1u : 0u);
        if (each.ask) {
            EXPECT_EQ(questions.asked.front(), "Confirm deletion:|Are you sure you want to delete the selected job?");
        }
        // Deleted or kept according to the reply.
        EXPECT_EQ(Listed(), each.deleted ? Titles{"A"} : (Titles{"A", "Photos"}));
        EXPECT_EQ(window.rows, Listed());
        EXPECT_EQ(files.calls, each.deleted ? std::vector<wxString>{"delete Photos"} : std::vector<wxString>{});
        bool askAfter = true;
        Manager::Instance()->GetConfigManager()->GetBool("AskJobDelete", askAfter);
        EXPECT_EQ(askAfter, each.askAfter);

        // Clears the list without asking, so the next case starts from an empty list.
        SetAskJobDelete(false);
        commands.DeleteAllJobs();
    }
}

TEST_F(JobCommandsTest, DeleteAllEmptiesTheListRowsAndFilesAndSaysSoInTheTooltip)
{
    Job photos = ScheduledJob("Photos");
    List(photos);
    List(MakeJob("Music"));
    const Job held = commands.FindJobByTitle("Photos");
    SetAskJobDelete(true);
    ForgetCalls();

    // Answers No first.
    questions.answers = {{false, false}};
    commands.DeleteAllJobs();
    EXPECT_EQ(questions.asked,
              std::vector<wxString>{"Confirm deletion:|Are you sure you want to permanently delete all the jobs?"});
    EXPECT_EQ(Listed(), (Titles{"Photos", "Music"})) << "answered No";
    EXPECT_TRUE(files.calls.empty());

    questions.answers = {{true, false}};
    commands.DeleteAllJobs();
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(window.rows.empty());
    // The files are deleted in list order.
    EXPECT_EQ(files.calls, (std::vector<wxString>{"delete Photos", "delete Music"}));
    EXPECT_FALSE(held.GetTimer()->IsRunning());
    ASSERT_FALSE(tray.tooltips.empty());
    EXPECT_EQ(tray.tooltips.back(), Tooltip(0)) << "the tooltip no longer counts the deleted jobs";

    ForgetCalls();
    SetAskJobDelete(false);
    commands.DeleteAllJobs();
    EXPECT_TRUE(files.calls.empty()) << "an empty list has nothing to delete";
}

TEST_F(JobCommandsTest, DisableStopsTheSelectedJobWritesItAndShowsAllJobsAgain)
{
    List(MakeJob("A"));
    List(ScheduledJob("Photos"));
    List(MakeJob("C"));
    const Job held = commands.FindJobByTitle("Photos");
    ASSERT_TRUE(held.GetTimer() && held.GetTimer()->IsRunning());
    ForgetCalls();
    Select("Photos");

    // The selected job is disabled, stopped and written, and every job is listed again.
    commands.DisableSelectedJob();

    const Job disabled = commands.FindJobByTitle("Photos");
    EXPECT_EQ(disabled.GetStatus(), JobStatusDisabled);
    EXPECT_TRUE(disabled.IsDisabled());
    EXPECT_FALSE(held.GetTimer()->IsRunning());
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos"});
    // Rows are refilled with every job, in list order.
    EXPECT_EQ(window.rows, (Titles{"A", "Photos", "C"}));

    // With the rows emptied and no row selected, the command still fills the list again.
    window.rows.clear();
    window.selected = -1;
    commands.DisableSelectedJob();
    EXPECT_EQ(window.rows, (Titles{"A", "Photos", "C"})) << "refilled without a selection too";
}

// ---- Job files that were not written or deleted ----

namespace {

// The limit counts the title's bytes, so a title with characters outside plain ASCII reaches it
// sooner.
const char* const kTitleTooLong =
    "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4).";

// A job of the list or a job file, as "title: description", with
// " (disabled)" for a job without an enabled schedule.
wxString Shown(const Job& job)
{
    // E.g. "Photos: every night", with " (disabled)" added when no schedule is enabled.
    return job.GetTitle() + ": " + job.GetDescription() + (job.IsDisabled() ? " (disabled)" : "");
}

// The jobs the next start would load, in title order.
std::vector<wxString> JobsOnDisk()
{
    // Reads every .quorveljob file of the folder; a file that cannot be read is left out.
    std::vector<wxString> found;
    for (const wxString& name : platform::ListFolder(JobsFolder()).names) {
        Job job;
        if (name.EndsWith(".quorveljob") && SettingsFileParser::ReadJobFile(JobsFolder() + name, job))
            found.push_back(Shown(job));
    }
    // Sorted, so the comparison ignores the order of the folder.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<wxString> JobsListed(const JobManager& jobs)
{
    std::vector<wxString> listed;
    for (const Job& job : jobs.GetJobs())
        listed.push_back(Shown(job));
    std::sort(listed.begin(), listed.end());
    return listed;
}

// The commands of the main window as the user gives them, each on the
// selected job "Photos" where it needs one.
struct Command {
    const char* name;
    std::function<void(JobManager&, FakeJobEditor&)> run;
};

// Each entry sets the editor change it needs; Rename gets its answer from the questions set by the
// caller.
std::vector<Command> EveryCommand()
{
    return {
        {"New Job",
         [](JobManager& jobs, FakeJobEditor& editor) {
             editor.change = [](Job& job) { job = MakeJob("Music"); };
             jobs.NewJob();
         }},
        {"Edit",
         [](JobManager& jobs, FakeJobEditor& editor) {
             editor.change = [](Job& job) {
                 job.SetTitle("Pictures");
                 job.SetDescription("edited");
             };
             jobs.EditSelectedJobAndSave();
         }},
        {"Enable",
         [](JobManager& jobs, FakeJobEditor& editor) {
             editor.change = [](Job& job) { job.SetDescription("edited"); };
             jobs.EditSelectedJob();
         }},
        {"Rename", [](JobManager& jobs, FakeJobEditor&) { jobs.RenameSelectedJob(); }},
        {"Disable", [](JobManager& jobs, FakeJobEditor&) { jobs.DisableSelectedJob(); }},
        {"Duplicate", [](JobManager& jobs, FakeJobEditor&) { jobs.DuplicateSelectedJob(); }},
        {"Delete", [](JobManager& jobs, FakeJobEditor&) { jobs.DeleteSelectedJob(); }},
        {"Delete All", [](JobManager& jobs, FakeJobEditor&) { jobs.DeleteAllJobs(); }},
    };
}

}  // namespace

TEST_F(JobCommandsTest, ACommandWhoseFileIsNotWrittenOrDeletedSaysWhyAndChangesNothing)
{
    // One message per command with its reason. A save failure names the title being written; a
    // delete failure names each title that failed, joined on new lines.
    const wxString notSaved = "The job file could not be saved:\ncannot write %s: No space left on device";
    const std::map<std::string, wxString> told = {
        {"New Job", wxString::Format(notSaved, "Music")},
        {"Edit", wxString::Format(notSaved, "Pictures")},
        {"Enable", wxString::Format(notSaved, "Photos")},
        {"Rename", wxString::Format(notSaved, "Pictures")},
        {"Disable", wxString::Format(notSaved, "Photos")},
        {"Duplicate", wxString::Format(notSaved, "Photos - Copy")},
        {"Delete", "The job file could not be deleted:\ncannot remove Photos: Permission denied"},
        {"Delete All",
         "The job file could not be deleted:\ncannot remove A: Permission denied\ncannot remove Photos: Permission denied"},
    };
    SetAskJobDelete(false);
    for (const Command& command : EveryCommand()) {
        SCOPED_TRACE(command.name);
        // Off while the list is reset.
        files.failSaves = files.failDeletes = false;
        commands.DeleteAllJobs();
        List(MakeJob("A"));
        List(ScheduledJob("Photos"));
        const Job held = commands.FindJobByTitle("Photos");
        Select("Photos");
        ForgetCalls();
        editor.refusedOnPages.clear();
        // The answer for Rename.
        questions.texts = {"Pictures"};
        // The failures are turned on only after setup.
        files.failSaves = files.failDeletes = true;

        command.run(commands, editor);

        EXPECT_EQ(messages.errors, std::vector<wxString>{told.at(command.name)});
        // Every command leaves the list and the rows as they were.
        EXPECT_EQ(Listed(), (Titles{"A", "Photos"}));
        EXPECT_EQ(window.rows, (Titles{"A", "Photos"}));
        const Job photos = commands.FindJobByTitle("Photos");
        EXPECT_EQ(photos.GetDescription(), MakeJob("Photos").GetDescription()) << "the old version stays";
        EXPECT_EQ(photos.GetStatus(), JobStatusScheduled);
        EXPECT_FALSE(photos.IsDisabled());
        EXPECT_TRUE(held.GetTimer()->IsRunning()) << "its backups still run";
        if (!editor.calls.empty()) {
            EXPECT_EQ(editor.refusedOnPages, std::vector<int>{kShownJobEditorPage})
                << "the editor stays open on its page";
        }
    }
}

TEST_F(JobCommandsTest, InAJobsFolderThatCannotBeWrittenTheListStaysEqualToTheFiles)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    // Real files in JobsFolder().
    commands.SetJobFileStore(nullptr);
    SetAskJobDelete(false);
    // Each job is listed and saved, so the disk and the list start out equal.
    for (Job job : {MakeJob("A"), ScheduledJob("Photos")}) {
        List(job);
        ASSERT_TRUE(commands.SaveJobFile(job));
    }
    const std::vector<wxString> before = JobsOnDisk();
    ASSERT_EQ(JobsListed(commands), before);
    const wxString folder = JobsFolder();
    // The folder has mode 0500 while readOnly exists: no file can be made, renamed or removed in
    // it.
    const quorvel::test::ModeScope readOnly(folder, 0500);

    for (const Command& command : EveryCommand()) {
        SCOPED_TRACE(command.name);
        Select("Photos");
        messages.errors.clear();
        questions.texts = {"Pictures"};

        // Each command runs on the list the previous one left, which stays equal to the disk.
        command.run(commands, editor);

        EXPECT_EQ(JobsListed(commands), before);
        EXPECT_EQ(JobsOnDisk(), before);
        ASSERT_EQ(messages.errors.size(), 1u);
        // The message names the folder and ends with the system's reason.
        EXPECT_NE(messages.errors[0].Find(folder), wxNOT_FOUND) << messages.errors[0];
        EXPECT_TRUE(messages.errors[0].EndsWith(": Permission denied")) << messages.errors[0];
    }
}

// The job editor refuses such text before it gets here; a job listed with
// one is still never taken for saved.
TEST_F(JobCommandsTest, AJobHoldingACharacterXmlCannotHoldIsNeitherWrittenNorChanged)
{
    commands.SetJobFileStore(nullptr);
    Job photos = ScheduledJob("Photos");
    List(photos);
    ASSERT_TRUE(commands.SaveJobFile(photos));
    // Listed but never saved; its description holds wxUniChar(7).
    Job bell = MakeJob("Bell", wxString("ring ") + wxUniChar(7));
    List(bell);
    const std::vector<wxString> onDisk = JobsOnDisk();

    Select("Photos");
    editor.change = [](Job& job) { job.SetDescription(wxString("ring ") + wxUniChar(7)); };
    // The edit is refused, and the listed Photos keeps its description.
    EXPECT_FALSE(commands.EditSelectedJobAndSave());
    Select("Bell");
    // A duplicate of Bell would carry the character, so no copy is listed or written.
    commands.DuplicateSelectedJob();

    EXPECT_EQ(JobsOnDisk(), onDisk);
    EXPECT_EQ(Listed(), (Titles{"Photos", "Bell"}));
    EXPECT_EQ(commands.FindJobByTitle("Photos").GetDescription(), MakeJob("Photos").GetDescription());
    // One message for each refused write.
    ASSERT_EQ(messages.errors.size(), 2u);
    for (const wxString& told : messages.errors)
        EXPECT_TRUE(told.EndsWith(": it would hold a character that XML cannot hold")) << told;
}

TEST_F(JobCommandsTest, ATitleWhoseFileLiesInTheFolderUnlistedIsTaken)
{
    List(MakeJob("A"));
    List(MakeJob("Photos"));
    // One that could not be read at start, a second file of a listed job's
    // title named like the copy, and the listed job's own file.
    files.unlistedFiles = {"Music", "Photos - Copy", "Photos"};
    Select("Photos");
    ForgetCalls();

    // A new job titled Music, then an edit and a rename of Photos to Music: each is refused as
    // taken.
    editor.change = [](Job& job) { job = MakeJob("Music"); };
    commands.NewJob();
    editor.change = [](Job& job) { job.SetTitle("Music"); };
    EXPECT_FALSE(commands.EditSelectedJobAndSave());
    questions.texts = {"Music"};
    commands.RenameSelectedJob();

    EXPECT_EQ(messages.errors, std::vector<wxString>(3, kTitleTaken));
    // The two editor refusals are told on page 0; the rename has no editor page.
    EXPECT_EQ(editor.refusedOnPages, (std::vector<int>{0, 0})) << "told on the Basics page";
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(Listed(), (Titles{"A", "Photos"}));


    // Its own file is no other job's.
    messages.errors.clear();
    editor.change = [](Job& job) { job.SetDescription("edited"); };
    // Photos's own file does not count as another job's.
    EXPECT_TRUE(commands.EditSelectedJobAndSave());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos"});

    // A duplicate, whose title the program makes, passes over the title.
    ForgetCalls();
    commands.DuplicateSelectedJob();
    EXPECT_TRUE(messages.errors.empty());
    // "Photos - Copy" has a file, so the copy takes "Copy 2".
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos - Copy 2"});
    EXPECT_EQ(Listed(), (Titles{"A", "Photos", "Photos - Copy 2"}));
}

// A destination may be a drive or share where "Photos" and "photos" are one
// folder: a title alike another job's ignoring case is refused wherever the
// user gives it (new job, edit, rename), while a job may change the case of
// its own title.
TEST_F(JobCommandsTest, ATitleAlikeAnotherJobsIgnoringCaseIsRefusedWhereverItIsGiven)
{
    const wxString ete = wxString::FromUTF8("\xC3\x89t\xC3\xA9");  // "Été"
    // The message for a title alike another's ignoring case names the other title as it is stored.
    const auto alike = [](const wxString& other) {
        return "The job title you have entered already belongs to another job as \"" + other +
               "\": on some drives titles that differ only in case share one folder.";
    };
    // Each of new, edit and rename is tried with a title alike Photos or Été in another case, or
    // with exactly "Photos". The first kind is refused as alike, the last as taken; accented
    // letters are matched ignoring case too.
    const struct {
        const char* command;
        const char* title;
        wxString message;  // empty: taken
    } cases[] = {
        {"new", "photos", alike("Photos")},
        {"new", "PHOTOS", alike("Photos")},
        {"new", "\xC3\xA9T\xC3\x89", alike(ete)},
        {"new", "Photos", kTitleTaken},
        {"edit", "photos", alike("Photos")},
        {"edit", "\xC3\xA9t\xC3\xA9", alike(ete)},
        {"edit", "Photos", kTitleTaken},
        {"rename", "pHOTOS", alike("Photos")},
        {"rename", "\xC3\x89T\xC3\x89", alike(ete)},
        {"rename", "Photos", kTitleTaken},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.command) + " " + each.title);
        // Every case starts with the same three jobs and Music selected.
        commands.DeleteAllJobs();
        List(MakeJob("Photos"));
        List(MakeJob(ete));
        List(MakeJob("Music"));
        Select("Music");
        ForgetCalls();
        // The case titles are UTF-8 bytes, turned into a wxString here.
        const wxString title = wxString::FromUTF8(each.title);
        if (std::string(each.command) == "new") {
            editor.change = [&](Job& job) { job = MakeJob(title); };
            commands.NewJob();
        } else if (std::string(each.command) == "edit") {
            editor.change = [&](Job& job) { job.SetTitle(title); };
            EXPECT_FALSE(commands.EditSelectedJobAndSave());
        } else {
            questions.texts = {title};
            commands.RenameSelectedJob();
        }
        EXPECT_EQ(messages.errors, std::vector<wxString>{each.message});
        EXPECT_TRUE(files.calls.empty());
        EXPECT_EQ(Listed(), (Titles{"Photos", ete, "Music"}));
    }

    // The job's own title in another case: renamed, and edited.
    ForgetCalls();
    // The job's own title in another case is accepted: the file is moved and rewritten, and the
    // job goes to the end of the list.
    Select("Photos");
    questions.texts = {"photos"};
    commands.RenameSelectedJob();
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(files.calls, (std::vector<wxString>{"move Photos to photos", "save photos"}));
    EXPECT_EQ(Listed(), (Titles{ete, "Music", "photos"}));
    ForgetCalls();
    Select("Music");
    editor.change = [](Job& job) { job.SetTitle("MUSIC"); };
    // Editing Music to MUSIC is accepted in the same way.
    EXPECT_TRUE(commands.EditSelectedJobAndSave());
    EXPECT_TRUE(messages.errors.empty());
    EXPECT_EQ(Listed(), (Titles{ete, "photos", "MUSIC"}));
}

// Two jobs stored before titles had to differ in more than case are both
// listed, and each keeps its title through an edit; neither takes a third
// case of it.
TEST_F(JobCommandsTest, JobsStoredWithTitlesThatDifferOnlyInCaseKeepThem)
{
    // AddToJobsList lets in two titles that differ only in case; an exactly equal title is still
    // refused.
    ASSERT_TRUE(commands.AddToJobsList(MakeJob("Photos")));
    ASSERT_TRUE(commands.AddToJobsList(MakeJob("photos")));
    EXPECT_FALSE(commands.AddToJobsList(MakeJob("Photos", "again"))) << "an equal title is still refused";
    // Makes rows for the listed jobs.
    commands.ShowAllJobs();
    EXPECT_EQ(Listed(), (Titles{"Photos", "photos"}));
    ForgetCalls();

    Select("Photos");
    editor.change = [](Job& job) { job.SetDescription("edited"); };
    // An edit that keeps the title writes its file with no message.
    EXPECT_TRUE(commands.EditSelectedJobAndSave());
    EXPECT_EQ(files.calls, std::vector<wxString>{"save Photos"});
    EXPECT_TRUE(messages.errors.empty());

    ForgetCalls();
    Select("photos");
    questions.texts = {"PHOTOS"};
    // A third case of the title is refused, since it is alike Photos.
    commands.RenameSelectedJob();
    EXPECT_EQ(messages.errors.size(), 1u);
    EXPECT_TRUE(files.calls.empty());
    // The edit moved Photos to the end of the list.
    EXPECT_EQ(Listed(), (Titles{"photos", "Photos"}));
}

TEST_F(JobCommandsTest, ATitleLongerThan214BytesIsRefusedWhereverItEnters)
{
    // 214 ASCII letters is exactly the limit; 215 is one byte over.
    const wxString longest(214, 'a');
    const wxString tooLong = longest + "a";
    List(MakeJob("Photos"));
    // 208 bytes plus " - Copy", which is 7 bytes, make 215, so this job's duplicate is refused.
    List(MakeJob(wxString(208, 'b')));
    ForgetCalls();

    editor.change = [&](Job& job) { job = MakeJob(tooLong); };
    commands.NewJob();
    Select("Photos");
    questions.texts = {tooLong};
    commands.RenameSelectedJob();
    Select(wxString(208, 'b'));
    commands.DuplicateSelectedJob();

    // The same message from each way in, and nothing is written.
    EXPECT_EQ(messages.errors, std::vector<wxString>(3, kTitleTooLong));
    EXPECT_TRUE(files.calls.empty());
    EXPECT_EQ(Listed(), (Titles{"Photos", wxString(208, 'b')}));

    Select("Photos");
    questions.texts = {longest};
    // Exactly 214 bytes is accepted, and the renamed job goes to the end of the list.
    commands.RenameSelectedJob();
    EXPECT_EQ(Listed(), (Titles{wxString(208, 'b'), longest}));
}
