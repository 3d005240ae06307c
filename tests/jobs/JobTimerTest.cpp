// The job timer: armed for the due kind, never starting a backup before its
// due time, firing the kind chosen at arming for the job as listed, showing
// the next backup in the job's row and re-arming from the listed job.
// January 2020, UTC: the 8th is a Wednesday.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/longlong.h>

#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/Clock.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/SortValue.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/JobTimer.h"
#include "support/EventLoop.h"
#include "support/RecordingLauncher.h"
#include "support/TempDirTest.h"
#include "ScheduleTestSupport.h"

using namespace quorvel::test;

namespace {

// Records the cells written, as "column: text", and the value a cell sorts
// by where one is given: "column: text, sorted as 2020-01-08T10:30:00" (UTC)
// or "column: text, sorted last".
class RecordingMainWindow : public MainWindowView {
public:
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override
    {
        cells.push_back(wxString::Format("%s %u: %s", jobTitle, column, text));
    }
    void SetJobValueCell(const wxString& text, const SortValue& value, const wxString& jobTitle,
                         unsigned column) override
    {
        const wxString sorted =
            value.IsKnown() ? "sorted as " + wxDateTime(wxLongLong(value.Number())).FormatISOCombined()
                            : wxString("sorted last");
        cells.push_back(wxString::Format("%s %u: %s, %s", jobTitle, column, text, sorted));
    }
    void ShowInfoMessage(const wxString&, int) override {}
    void ClearJobList() override {}
    void SetStatusBarText(const wxString&, int) override {}
    void RemoveLoadLayoutMenuItem(const wxString&) override {}

    std::vector<wxString> cells;
};

class JobTimerTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        UseTimeZone("UTC");
        // A new one, as in a new process (several tests may share one process).
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        windowInstalled = Installed<MainWindowView>(window);
    }

    void TearDown() override
    {
        for (const Job& job : jobs.GetJobs())
            jobs.DeleteJob(-1, job);
        delete Manager::Instance()->RemoveInterfaceManager();
        windowInstalled.Uninstall();
        TempDirTest::TearDown();
    }

    // "Documents": a full backup every day at 10:00 and an incremental one at
    // 10:30.
    Job DocumentsJob()
    {
        Schedule schedule;
        schedule.SetTitle("Main");
        schedule.SetEnabled(true);
        schedule.GetFull() = Daily({10, 0, 0});
        schedule.GetIncremental() = Daily({10, 30, 0});
        Job job;
        job.SetTitle("Documents");
        job.SetSource(PathOf("source"));
        job.SetDestination(PathOf("destination"));
        job.SetDataType(JobDataDocuments);
        job.SetComparisonMode(ComparisonCrc32Checksum);
        job.AddSchedule(schedule);
        return job;
    }

    // Lists the job through the collection (which arms its timer) and
    // returns that timer.
    std::shared_ptr<JobTimer> ListAndArm(Job job)
    {
        EXPECT_TRUE(jobs.AddJob(job, -1));
        std::shared_ptr<JobTimer> timer = jobs.FindJob(job).GetTimer();
        EXPECT_TRUE(timer);
        return timer;
    }

    void ChangeListed(const wxString& title, const std::function<void(Job&)>& change)
    {
        jobs.ForEachListedJob([&](Job& job) {
            if (job.GetTitle() == title)
                change(job);
        });
    }

    FixedClock clock{At(2020, 1, 8, 9, 58, 30)};
    Installed<Clock> installedClock{clock};
    RecordingLauncher launcher;
    Installed<BackupLauncher> installedLauncher{launcher};
    RecordingMainWindow window;
    Installed<MainWindowView> windowInstalled;
    JobManager& jobs = *JobManager::Instance();
};

}  // namespace

TEST_F(JobTimerTest, ArmedForTheDueKindItWaitsForTheDueTimeThenStartsItAndReArms)
{
    const std::shared_ptr<JobTimer> timer = ListAndArm(DocumentsJob());
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 90000);
    EXPECT_EQ(timer->GetBackupType(), BackupTypeFull);

    // Firings before the due time (the timer counts on another clock than
    // the time of day) start nothing and wait for the rest, at least 1 s.
    const struct {
        const char* what;
        wxDateTime firedAt;
        int interval;
    } early[] = {
        {"a minute early", At(2020, 1, 8, 9, 59, 0), 60000},
        {"1.5 s early", At(2020, 1, 8, 9, 59, 58, 500), 1500},
        {"200 ms early", At(2020, 1, 8, 9, 59, 59, 800), 1000},
    };
    for (const auto& c : early) {
        SCOPED_TRACE(c.what);
        clock.Set(c.firedAt);
        timer->Notify();
        EXPECT_TRUE(launcher.starts.empty());
        EXPECT_TRUE(window.cells.empty());
        EXPECT_TRUE(timer->IsRunning());
        EXPECT_EQ(timer->GetInterval(), c.interval);
        EXPECT_EQ(timer->GetBackupType(), BackupTypeFull);
    }

    // Due: the kind chosen at arming starts, although the incremental one is
    // what is due next from now on.
    clock.Set(At(2020, 1, 8, 10, 0, 0));
    timer->Notify();
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].type, BackupTypeFull);
    EXPECT_EQ(launcher.starts[0].job, DocumentsJob());
    const std::vector<wxString> row = {"Documents 4: Incremental Backup", "Documents 2: 2020-01-08 - 10:30:00AM, sorted as 2020-01-08T10:30:00"};
    EXPECT_EQ(window.cells, row);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 30 * 60 * 1000);
    EXPECT_EQ(timer->GetBackupType(), BackupTypeIncremental);

    // A late firing starts the kind once and arms for the run after now.
    clock.Set(At(2020, 1, 8, 10, 45, 0));
    timer->Notify();
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].type, BackupTypeIncremental);
    EXPECT_EQ(timer->GetInterval(), (23 * 60 + 15) * 60 * 1000);
    EXPECT_EQ(timer->GetBackupType(), BackupTypeFull);
}

TEST_F(JobTimerTest, AJobThatLostWhatIsDueMeanwhileLeavesTheTimerStopped)
{
    const struct {
        const char* what;
        std::function<void(Job&)> change;
        size_t starts;
        std::vector<wxString> row;
    } cases[] = {
        {"every schedule disabled: nothing starts, the row is left alone",
         [](Job& job) { job.GetSchedules()[0].SetEnabled(false); }, 0, {}},
        {"the schedule still enabled but no part of it: the armed kind starts, nothing is due after it",
         [](Job& job) {
             job.GetSchedules()[0].GetFull().enabled = false;
             job.GetSchedules()[0].GetIncremental().enabled = false;
         },
         1, {"Documents 4: Disabled", "Documents 2: Disabled, sorted last"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock.Set(At(2020, 1, 8, 9, 58, 30));
        const std::shared_ptr<JobTimer> timer = ListAndArm(DocumentsJob());
        ASSERT_TRUE(timer);
        ChangeListed("Documents", c.change);

        clock.Set(At(2020, 1, 8, 10, 0, 0));
        timer->Notify();
        EXPECT_EQ(launcher.starts.size(), c.starts);
        EXPECT_EQ(window.cells, c.row);
        EXPECT_FALSE(timer->IsRunning());

        jobs.DeleteJob(-1, DocumentsJob());
        launcher.starts.clear();
        window.cells.clear();
    }
}

TEST_F(JobTimerTest, AnEditedJobIsBackedUpAsItNowIsNotAsTheTimersEarlierCopy)
{
    const Job original = DocumentsJob();
    const std::shared_ptr<JobTimer> timer = ListAndArm(original);
    ASSERT_TRUE(timer);

    // A change that keeps the job's identity: found in the list at firing.
    ChangeListed("Documents", [](Job& job) { job.AddExcludedFile("draft.txt"); });
    clock.Set(At(2020, 1, 8, 10, 0, 0));
    timer->Notify();
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].job.GetExcludedFiles(), std::vector<wxString>{"draft.txt"});
    // ... and the timer's own copy follows the listed job.
    EXPECT_EQ(timer->GetJob().GetExcludedFiles(), std::vector<wxString>{"draft.txt"});
    EXPECT_FALSE(timer->GetJob().GetTimer());

    // An edit that changes the identity: the collection replaces the listed
    // job with the edited copy, which re-arms the shared timer from it.
    Job edited = jobs.FindJob(original);
    edited.SetDestination(PathOf("new-destination"));
    jobs.DeleteJob(-1, original);
    ASSERT_TRUE(jobs.AddJob(edited, -1));
    EXPECT_EQ(jobs.FindJob(edited).GetTimer(), timer);
    EXPECT_TRUE(timer->IsRunning());

    clock.Set(At(2020, 1, 8, 10, 30, 0));
    timer->Notify();
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].type, BackupTypeIncremental);
    EXPECT_EQ(launcher.starts[1].job.GetDestination(), PathOf("new-destination/"));
}

TEST_F(JobTimerTest, AJobNotListedRunsOnTheTimersOwnCopy)
{
    Job job = DocumentsJob();
    job.RestartTimer();
    const std::shared_ptr<JobTimer> timer = job.GetTimer();
    ASSERT_TRUE(timer);

    clock.Set(At(2020, 1, 8, 10, 0, 0));
    timer->Notify();
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].job, job);
    EXPECT_EQ(launcher.starts[0].type, BackupTypeFull);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetBackupType(), BackupTypeIncremental);
    timer->Stop();
}

TEST_F(JobTimerTest, ARealTimerFiresThroughTheEventLoop)
{
    clock.Set(At(2020, 1, 8, 9, 59, 59));
    const std::shared_ptr<JobTimer> timer = ListAndArm(DocumentsJob());
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->GetInterval(), 1000);

    clock.Set(At(2020, 1, 8, 10, 0, 0));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !launcher.starts.empty(); }));
    EXPECT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].type, BackupTypeFull);
    EXPECT_TRUE(timer->IsRunning());
    EXPECT_EQ(timer->GetInterval(), 30 * 60 * 1000);
    timer->Stop();
}

// Waits of many hours are real for a nightly job; wx's console timer loop
// must not spin on them.
TEST(JobTimerLongWaitTest, AWaitOfManyHoursNeitherHangsNorFires)
{
    Job job;
    job.SetTitle("Nightly");
    JobTimer timer(job);
    for (int hours : {1, 7, 15, 23, 100}) {
        ASSERT_TRUE(timer.Start(hours * 3600 * 1000));
        EXPECT_EQ(timer.GetInterval(), hours * 3600 * 1000);
        EXPECT_FALSE(quorvel::test::RunEventLoopUntil([] { return false; }, std::chrono::milliseconds(50)));
        EXPECT_TRUE(timer.IsRunning());
    }
    timer.Stop();
}
