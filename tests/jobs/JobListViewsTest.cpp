// The job list views behind the navigation tree: which jobs each view lists
// (by their stored status), that every view first empties the list and the
// job details, and that showing all jobs re-arms the enabled jobs' timers.

#include <gtest/gtest.h>

#include <vector>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/ui/MainWindowView.h"
#include "jobs/Job.h"
#include "jobs/JobListViews.h"
#include "jobs/JobManager.h"
#include "jobs/JobTimer.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"
#include "ScheduleTestSupport.h"

using quorvel::test::Daily;
using Titles = std::vector<wxString>;

namespace {

// Records only what the views touch: the titles of appended rows and each row's status text. A
// cell write changes the status text of every row of that title and ignores any other column.
class JobRows : public MainWindowView {
public:
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override
    {
        for (size_t row = 0; row < rows.size(); ++row) {
            if (rows[row] == jobTitle && column == StatusColumn)
                statusCells[row] = text;
        }
    }
    void ShowInfoMessage(const wxString&, int) override {}
    void ClearJobList() override
    {
        rows.clear();
        statusCells.clear();
    }
    // at() throws for a field outside the four kept, so an unexpected field fails the test.
    void SetStatusBarText(const wxString& text, int field) override { statusBar.at(field) = text; }
    void RemoveLoadLayoutMenuItem(const wxString&) override {}
    void AddJobRow(const Job& job, int row) override
    {
        // A failed ASSERT here returns from AddJobRow alone, so the row is not recorded and the
        // test fails.
        ASSERT_EQ(row, -1) << "the views append";
        rows.push_back(job.GetTitle());
        statusCells.push_back(Job::StatusToString(job.GetStatus()));
    }

    Titles rows;
    Titles statusCells;
    // Four empty fields: what every view must leave behind after it runs.
    std::vector<wxString> statusBar = std::vector<wxString>(4);
};

// The views work on the JobManager singleton and the installed main window. TearDown runs the
// pending events before the interface manager is deleted and the window uninstalled.
class JobListViewsTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        windowInstalled = Installed<MainWindowView>(window);
    }

    void TearDown() override
    {
        quorvel::test::DrainEventLoop();
        delete Manager::Instance()->RemoveInterfaceManager();
        windowInstalled.Uninstall();
        TempDirTest::TearDown();
    }

    // Lists a job of each status, in the order of JobStatus, under the
    // status's own name.
    void ListOneJobOfEachStatus()
    {
        // Walks the statuses by their int values, so it relies on JobStatusEnabled through
        // JobStatusWarnings being consecutive; the AllJobs case lists the six in that order.
        for (int status = JobStatusEnabled; status <= JobStatusWarnings; ++status) {
            Job job;
            job.SetTitle(Job::StatusToString(status) + " job");
            job.SetSource(PathOf("source"));
            job.SetStatus(static_cast<JobStatus>(status));
            // AddToJobsList only lists the job; no row exists until a view runs.
            ASSERT_TRUE(jobs()->AddToJobsList(job));
        }
    }

    // The singleton, not a collection owned by the fixture.
    static JobManager* jobs() { return JobManager::Instance(); }

    JobRows window;
    Installed<MainWindowView> windowInstalled;
};

}  // namespace

// Names are matched exactly: a different case, a trailing blank or the root's text is not a
// filter. A known name must overwrite the view, which starts as Warnings; for an unknown name only
// the false result is checked.
TEST(JobListViewFilterTest, EachFilterNameOfTheTreeNamesItsViewAndNothingElseDoes)
{
    const struct {
        const char* name;
        bool known;
        JobListView view;
    } cases[] = {
        {"Home", true, JobListView::AllJobs},
        {"All Jobs", true, JobListView::AllJobs},
        {"Failed", true, JobListView::Failed},
        {"Running", true, JobListView::Running},
        {"Scheduled", true, JobListView::Scheduled},
        {"Warnings", true, JobListView::Warnings},
        {"Disabled", true, JobListView::Disabled},
        {"Jobs", false, JobListView::AllJobs},  // the root's text, not its filter
        {"failed", false, JobListView::AllJobs},
        {"Failed ", false, JobListView::AllJobs},
        {"Enabled", false, JobListView::AllJobs},
        {"", false, JobListView::AllJobs},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Starting from Warnings means the name of any other view must write its own value.
        JobListView view = JobListView::Warnings;
        EXPECT_EQ(JobListViewOfFilter(each.name, view), each.known);
        if (each.known) {
            EXPECT_EQ(view, each.view);
        }
    }
}

TEST_F(JobListViewsTest, EachStatusViewListsTheJobsOfItsStoredStatusAfterEmptyingTheListAndDetails)
{
    ListOneJobOfEachStatus();
    // The job stored as Enabled appears only under AllJobs; no status view takes it.
    const struct {
        JobListView view;
        Titles rows;
    } cases[] = {
        {JobListView::Failed, {"Failed job"}},
        {JobListView::Running, {"Running job"}},
        {JobListView::Scheduled, {"Scheduled job"}},
        {JobListView::Warnings, {"Warnings job"}},
        {JobListView::Disabled, {"Disabled job"}},
        {JobListView::AllJobs,
         {"Enabled job", "Disabled job", "Failed job", "Running job", "Scheduled job", "Warnings job"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(static_cast<int>(each.view));
        // Left-over rows and status bar texts, so each view must empty both before it lists
        // anything.
        window.rows = {"left over"};
        window.statusBar = {"a", "b", "c", "d"};
        ShowJobListView(each.view);
        EXPECT_EQ(window.rows, each.rows);
        EXPECT_EQ(window.statusBar, std::vector<wxString>(4));
    }
}

TEST_F(JobListViewsTest, AViewSelectsOnTheStoredStatusNotOnTheWordInTheRow)
{
    ListOneJobOfEachStatus();
    ShowJobListView(JobListView::Scheduled);
    // Changes only the status word in the row: the cell shows "Failed", yet the views below still
    // go by the stored statuses.
    InterfaceManager::SetJobStatus("Scheduled job", JobStatusFailed);
    EXPECT_EQ(window.statusCells, Titles{"Failed"});

    ShowJobListView(JobListView::Failed);
    EXPECT_EQ(window.rows, Titles{"Failed job"});
    ShowJobListView(JobListView::Scheduled);
    EXPECT_EQ(window.rows, Titles{"Scheduled job"});
}

TEST_F(JobListViewsTest, ShowingAllJobsReArmsTheTimersOfEnabledJobsOnly)
{
    Schedule nightly;
    nightly.SetTitle("Nightly");
    nightly.SetEnabled(true);
    nightly.full = Daily({2, 0, 0});
    Job scheduled;
    scheduled.SetTitle("Scheduled");
    scheduled.SetSource(PathOf("source"));
    scheduled.AddSchedule(nightly);
    Job manual;
    manual.SetTitle("Manual");
    manual.SetSource(PathOf("source"));
    ASSERT_TRUE(jobs()->AddJob(scheduled, -1));
    ASSERT_TRUE(jobs()->AddJob(manual, -1));
    const std::shared_ptr<JobTimer> timer = jobs()->FindJobByTitle("Scheduled").GetTimer();
    ASSERT_TRUE(timer);
    // Stopped by hand, so only a view can start it again.
    timer->Stop();

    ShowJobListView(JobListView::Failed);
    EXPECT_FALSE(timer->IsRunning()) << "a status view changes no timer";

    ShowJobListView(JobListView::AllJobs);
    EXPECT_TRUE(timer->IsRunning());
    // A job without an enabled schedule has no timer to re-arm.
    EXPECT_FALSE(jobs()->FindJobByTitle("Manual").GetTimer());
    // Rows follow the order in which the jobs were added.
    EXPECT_EQ(window.rows, (Titles{"Scheduled", "Manual"}));
}

TEST_F(JobListViewsTest, WithNoJobsEveryViewIsEmpty)
{
    // Each view starts with a left-over row that it must clear.
    for (JobListView view : {JobListView::AllJobs, JobListView::Failed, JobListView::Disabled}) {
        window.rows = {"left over"};
        ShowJobListView(view);
        EXPECT_TRUE(window.rows.empty());
    }
}
