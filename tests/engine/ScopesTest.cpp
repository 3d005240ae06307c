// The scope objects of operations: work folders that belong to one scope
// each and go with it (also on a cancel), a job's Running status and its
// resting status, and the pulsing progress of a log window.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/Installed.h"
#include "core/ui/LogWindow.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/WindowFactory.h"
#include "engine/JobStatusScope.h"
#include "engine/ProgressPulseScope.h"
#include "engine/TempFolderScope.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/CallRecordingLogWindow.h"
#include "support/CurrentFolderScope.h"
#include "support/EventLoop.h"
#include "support/StatusCellRecorder.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

// The separator as a one-character wxString, so that it joins other wxStrings with + and can be
// compared with a path's end.
const wxString kSep(kPathSeparator);

// Returns the permission bits of the path itself, or -1 when it cannot be examined. lstat looks at
// a link rather than its target, and the mask keeps the permission, setuid, setgid and sticky bits
// while dropping the file-type bits, so a folder made with 0700 reads as 0700 and not 040700.
int ModeOf(const wxString& path)
{
    struct stat info {};
    if (::lstat(path.fn_str(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Accepts exactly twenty lower-case ASCII letters: "abcdefghijklmnopqrst" passes, while nineteen
// letters, an upper-case letter or a digit fail.
bool IsWorkFolderName(const wxString& name)
{
    return name.length() == 20 && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == wxString::npos;
}

// Each test gets a fresh ConfigManager whose TempFolder setting points at work-root in the test's
// own folder, with workRoot being the program's folder inside it. The ConfigManager has to be
// added before SetTempFolder writes to it.
class TempFolderScopeTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        // The trailing separator is part of the setting, as a folder chosen in Settings would have
        // it.
        SetTempFolder(PathOf("work-root" + kSep));
        workRoot = OwnTempFolderIn(PathOf("work-root"));
    }

    void SetTempFolder(const wxString& value)
    {
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", value);
    }

    // The program's folder in the chosen one, where work folders go.
    wxString workRoot;
};

}  // namespace

// The first GetPath makes a folder, the second makes another and removes the first, and the end of
// the scope removes the second while leaving workRoot in place.
TEST_F(TempFolderScopeTest, EachGetPathMakesAPrivateFolderAndRemovesTheEarlierOne)
{
    wxString first;
    wxString second;
    {
        TempFolderScope scope;
        first = scope.GetPath();
        ASSERT_TRUE(first.StartsWith(workRoot)) << first;
        EXPECT_TRUE(first.EndsWith(kSep));
        // Mid cuts off workRoot and BeforeLast drops the trailing separator, leaving only the
        // folder's own name: workRoot + "abcdefghijklmnopqrst/" gives "abcdefghijklmnopqrst".
        EXPECT_TRUE(IsWorkFolderName(first.Mid(workRoot.length()).BeforeLast(kPathSeparator))) << first;
        EXPECT_EQ(ModeOf(first), 0700);
        // A nested file shows that the earlier folder is removed with its contents, not only when
        // it is empty.
        WriteBytes(first + "inside" + kSep + "data.bin", "x");

        second = scope.GetPath();
        EXPECT_NE(first, second);
        EXPECT_FALSE(wxDirExists(first)) << "the earlier folder goes with its contents";
        EXPECT_TRUE(wxDirExists(second));
    }
    EXPECT_FALSE(wxDirExists(second));
    EXPECT_TRUE(wxDirExists(workRoot)) << "only the scope's own folder is removed";
}

// Work folders are private, made below the program's own folder, which only
// this user controls: the default one, or the program's folder in the folder
// chosen in Settings, which is taken as it is where it can be used.
TEST_F(TempFolderScopeTest, WorkFoldersArePrivateBelowTheProgramsOwnFolderAlsoInTheChosenOne)
{
    WriteFile("a-file", "not a folder");
    const wxString linkedRoot = PathOf("linked-root");
    ASSERT_TRUE(wxMkdir(PathOf("elsewhere")));
    ASSERT_EQ(::chmod(PathOf("elsewhere").fn_str(), 0755), 0);
    ASSERT_EQ(::symlink(PathOf("elsewhere").fn_str(), linkedRoot.fn_str()), 0);
    // The program's current folder, made for the test, where a relative
    // setting would make its folders.
    const wxString current = PathOf("current");
    ASSERT_TRUE(wxMkdir(current));
    quorvel::test::CurrentFolderScope startedHere(current);

    // Each case sets the setting and makes a scope. expectedRoot is the folder the work path must
    // start with, and rootMode is that folder's mode, which is 0700 in every case. The cases that
    // give way expect AppTempFolder(), the default.
    const struct {
        const char* what;
        wxString setting;
        wxString expectedRoot;
        int rootMode;
    } cases[] = {
        {"no setting", "", AppTempFolder(), 0700},
        {"a relative setting", "relative" + kSep + "work" + kSep, AppTempFolder(), 0700},
        {"the default's text", AppTempFolder(), AppTempFolder(), 0700},
        {"another user's default", "/tmp/QuorvelTemp-4242/", AppTempFolder(), 0700},
        {"missing parents are made", PathOf("not/yet/there/"), OwnTempFolderIn(PathOf("not/yet/there/")), 0700},
        // A folder chosen in Settings is used as chosen, or, where it
        // cannot be, the default one.
        {"a link is followed", linkedRoot + kSep, OwnTempFolderIn(linkedRoot), 0700},
        {"a file gives way", PathOf("a-file") + kSep, AppTempFolder(), 0700},
        {"a folder under a file gives way", PathOf("a-file/chosen") + kSep, AppTempFolder(), 0700},
        {"folders under a file give way", PathOf("a-file/chosen/deeper") + kSep, AppTempFolder(), 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetTempFolder(c.setting);
        TempFolderScope scope;
        const wxString path = scope.GetPath();
        EXPECT_TRUE(path.StartsWith(c.expectedRoot)) << path;
        EXPECT_EQ(ModeOf(path), 0700);
        EXPECT_EQ(ModeOf(c.expectedRoot), c.rootMode);
    }
    // An empty current folder shows that the relative setting made nothing relative to it.
    EXPECT_TRUE(quorvel::test::IsEmptyFolder(current)) << "nothing is made in the current folder";
    // The link's target keeps 0755: the private mode goes only on the program's folder made inside
    // it.
    EXPECT_EQ(ModeOf(PathOf("elsewhere")), 0755) << "the chosen folder is left as it is";
    // The scope of the last case has ended, so the program's folder behind the link must hold no
    // work folder.
    EXPECT_TRUE(quorvel::test::HoldsNoWorkFolder(OwnTempFolderIn(linkedRoot))) << "the scope's folder goes";
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("a-file")), "not a folder");
}

// 8 threads each make 25 scopes and keep them, so all 200 live at once. The mutex guards only the
// two vectors, which leaves GetPath and WriteBytes free to run at the same time on different
// threads.
TEST_F(TempFolderScopeTest, LivingScopesNeverShareOrRemoveEachOthersFolders)
{
    constexpr int kThreads = 8;
    constexpr int kScopesPerThread = 25;
    std::mutex mutex;
    std::vector<wxString> paths;
    std::vector<std::unique_ptr<TempFolderScope>> scopes;

    // Every scope is made while all earlier ones live, nested on each thread
    // and across threads at the same time.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it, while the vectors and the mutex are
        // shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kScopesPerThread; ++i) {
                auto scope = std::make_unique<TempFolderScope>();
                const wxString path = scope->GetPath();
                // Each folder gets an owner file naming its thread and index, so that the file's
                // presence later shows the folder survived the removal of its neighbours.
                WriteBytes(path + "owner", wxString::Format("%d-%d", t, i).ToStdString());
                std::lock_guard<std::mutex> lock(mutex);
                paths.push_back(path);
                scopes.push_back(std::move(scope));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_EQ(scopes.size(), size_t(kThreads * kScopesPerThread));
    // A set of the paths smaller than the list would mean that two living scopes were given the
    // same folder.
    EXPECT_EQ(std::set<wxString>(paths.begin(), paths.end()).size(), paths.size()) << "a folder was shared";

    // Ending every other scope leaves the rest untouched.
    for (size_t i = 0; i < scopes.size(); i += 2)
        scopes[i].reset();
    // paths[i] belongs to scopes[i] because both are pushed in the same locked step. Even indexes
    // have been reset and their folders must be gone, while odd ones must still hold their owner
    // file.
    for (size_t i = 0; i < scopes.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_FALSE(wxDirExists(paths[i])) << paths[i];
        } else {
            EXPECT_TRUE(wxFileExists(paths[i] + "owner")) << paths[i];
        }
    }
}

// The work folder holds a link to a folder outside, a link to a file outside and a dangling link.
// Intact files outside show that each link was removed as a link and not followed into its target.
TEST_F(TempFolderScopeTest, RemovingTakesLinksAwayWithoutFollowingThem)
{
    const wxString outside = PathOf("outside" + kSep);
    WriteBytes(outside + "keep.txt", "precious");
    WriteBytes(outside + "sub" + kSep + "deep.txt", "deep");

    TempFolderScope scope;
    const wxString path = scope.GetPath();
    WriteBytes(path + "a" + kSep + "b" + kSep + "c.txt", "work data");
    ASSERT_EQ(::symlink(outside.fn_str(), (path + "to-folder").fn_str()), 0);
    ASSERT_EQ(::symlink((outside + "keep.txt").fn_str(), (path + "a" + kSep + "to-file").fn_str()), 0);
    // The target does not exist, so the removal must cope with a link that leads nowhere.
    ASSERT_EQ(::symlink("/nonexistent/target", (path + "dangling").fn_str()), 0);

    scope.Remove();

    EXPECT_FALSE(wxDirExists(path));
    EXPECT_EQ(ReadBytes(outside + "keep.txt"), "precious");
    EXPECT_EQ(ReadBytes(outside + "sub" + kSep + "deep.txt"), "deep");
}

TEST_F(TempFolderScopeTest, AFolderOnceRemovedIsNeverTouchedAgain)
{
    TempFolderScope never;
    // With no GetPath yet there is no folder, so Remove has nothing to act on.
    never.Remove();  // nothing made yet: nothing happens

    wxString path;
    {
        TempFolderScope scope;
        path = scope.GetPath();
        scope.Remove();
        EXPECT_FALSE(wxDirExists(path));
        // Someone else now holds a folder of that name.
        WriteBytes(path + "someone-elses.txt", "theirs");
        // Neither this second Remove nor the destructor at the end of the block may touch the
        // folder that now stands under the same name.
        scope.Remove();
    }
    EXPECT_EQ(ReadBytes(path + "someone-elses.txt"), "theirs");
}

// Recreate keeps the same path but gives an empty folder, again with mode 0700.
TEST_F(TempFolderScopeTest, RecreateEmptiesTheFolderUnderTheSamePath)
{
    TempFolderScope scope;
    const wxString path = scope.GetPath();
    WriteBytes(path + "old" + kSep + "file.txt", "old");

    scope.Recreate();

    EXPECT_TRUE(wxDirExists(path));
    EXPECT_FALSE(wxDirExists(path + "old"));
    EXPECT_EQ(ModeOf(path), 0700);
}

// boost's interruption_point throws thread_interrupted. The scope is destroyed while the stack
// unwinds, before the catch runs, so the folder must already be gone when join returns.
TEST_F(TempFolderScopeTest, ACancelledWorkerRemovesItsFolderWhileUnwinding)
{
    std::promise<wxString> made;
    std::future<wxString> madePath = made.get_future();
    std::atomic<bool> unwound{false};
    boost::thread worker([&] {
        try {
            TempFolderScope scope;
            const wxString path = scope.GetPath();
            WriteBytes(path + "partial.bin", "half written");
            // The promise hands the path to the test thread. Clone gives that thread its own full
            // copy of the text.
            made.set_value(path.Clone());
            for (;;) {
                boost::this_thread::interruption_point();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } catch (const boost::thread_interrupted&) {
            unwound = true;
        }
    });
    // If no path arrives within the limit, the worker is interrupted and joined before returning,
    // so that its lambda does not outlive the locals it references.
    if (madePath.wait_for(quorvel::test::EventWaitLimit()) != std::future_status::ready) {
        ADD_FAILURE() << "the worker made no folder within the limit";
        worker.interrupt();
        worker.join();
        return;
    }
    const wxString path = madePath.get();
    EXPECT_TRUE(wxFileExists(path + "partial.bin"));

    worker.interrupt();
    worker.join();

    EXPECT_TRUE(unwound);
    EXPECT_FALSE(wxDirExists(path));
}

// ---- JobStatusScope ----

namespace {

using quorvel::test::StatusCellRecorder;

// The status-cell recorder is installed as the main window view, so every status the job list
// shows is written to statusCells as "title: status".
class JobStatusScopeTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        statusCellsInstalled = Installed<MainWindowView>(statusCells);
        jobs = JobManager::Instance();
    }

    void TearDown() override
    {
        // The loop is drained first so that queued status writes reach the recorder before it is
        // uninstalled.
        DrainEventLoop();
        statusCellsInstalled.Uninstall();
        delete Manager::Instance()->RemoveInterfaceManager();
        TempDirTest::TearDown();
    }

    // A listed job; titles are unique across the tests of one process.
    Job ListJob(bool scheduleEnabled)
    {
        // The counter is static and lives for the whole process. The job list is the JobManager
        // singleton shared by every test, so titles must differ from one test to the next.
        static int counter = 0;
        Job job;
        job.SetTitle(wxString::Format("Status job %d", ++counter));
        job.SetSource(PathOf("source"));
        job.SetDestination(PathOf("destination"));
        Schedule schedule;
        schedule.SetTitle("Nightly");
        schedule.SetEnabled(scheduleEnabled);
        job.AddSchedule(schedule);
        EXPECT_TRUE(jobs->AddToJobsList(job));
        return job;
    }

    // Reads the status of the copy held in the list, found through FindJob, and not that of the
    // caller's local Job.
    JobStatus ListedStatus(const Job& job) { return jobs->FindJob(job).GetStatus(); }

    // Changes only the listed copy, matched with ==. The caller's copy keeps its old schedule, so
    // a resting status that follows the change must come from the list.
    void SetListedScheduleEnabled(const Job& job, bool enabled)
    {
        jobs->ForEachListedJob([&](Job& listed) {
            if (listed == job)
                listed.GetSchedules().front().SetEnabled(enabled);
        });
    }

    JobManager* jobs = nullptr;
    StatusCellRecorder statusCells;
    Installed<MainWindowView> statusCellsInstalled;
};

}  // namespace

// An enabled schedule rests as Scheduled and a disabled one as Disabled. The bystander, set to
// Failed, must keep that status throughout.
TEST_F(JobStatusScopeTest, RunningWhileTheOperationLastsThenTheRestingStatus)
{
    const struct {
        bool scheduleEnabled;
        JobStatus resting;
    } cases[] = {
        {true, JobStatusScheduled},
        {false, JobStatusDisabled},
    };
    for (const auto& c : cases) {
        const Job job = ListJob(c.scheduleEnabled);
        const Job bystander = ListJob(true);
        jobs->SetJobStatus(bystander, JobStatusFailed);
        {
            JobStatusScope scope;
            scope.SetJob(job);
            scope.MarkRunning();
            EXPECT_EQ(ListedStatus(job), JobStatusRunning);
            scope.RestoreStatus();
            EXPECT_EQ(ListedStatus(job), c.resting) << "enabled=" << c.scheduleEnabled;
            // A status set after RestoreStatus must still stand once the scope is destroyed.
            jobs->SetJobStatus(job, JobStatusFailed);
        }
        EXPECT_EQ(ListedStatus(job), JobStatusFailed) << "the destructor changes no status";
        EXPECT_EQ(ListedStatus(bystander), JobStatusFailed) << "another job is not touched";
    }
}

TEST_F(JobStatusScopeTest, TheRestingStatusFollowsSchedulesChangedWhileRunning)
{
    const struct {
        bool enabledAtStart;
        bool enabledAtEnd;
        JobStatus resting;
    } cases[] = {
        {true, false, JobStatusDisabled},
        {false, true, JobStatusScheduled},
    };
    for (const auto& c : cases) {
        const Job job = ListJob(c.enabledAtStart);
        JobStatusScope scope;
        scope.SetJob(job);
        scope.MarkRunning();
        SetListedScheduleEnabled(job, c.enabledAtEnd);

        // The end of an operation runs on its worker thread.
        std::thread([&] { scope.RestoreStatus(); }).join();

        // The schedule was changed after MarkRunning, so the resting status shows that
        // RestoreStatus reads the list at the end of the operation.
        EXPECT_EQ(ListedStatus(job), c.resting) << "enabled at start=" << c.enabledAtStart;
    }
}

// The edited copy differs from the listed job in its description, so it is not found in the list.
// No status changes, and the recorder receives no writes.
TEST_F(JobStatusScopeTest, AJobNoLongerListedChangesNothing)
{
    const Job listed = ListJob(true);
    Job edited = listed;
    edited.SetDescription("edited while it ran");

    JobStatusScope scope;
    scope.SetJob(edited);
    scope.MarkRunning();
    scope.RestoreStatus();
    // Draining lets any queued status writes arrive before the recorder is checked.
    DrainEventLoop();

    EXPECT_EQ(ListedStatus(listed), JobStatusScheduled);
    EXPECT_EQ(statusCells.written, std::vector<std::string>{}) << "not even Running and back";

    // The same steps for the job as listed show both changes.
    JobStatusScope listedScope;
    listedScope.SetJob(listed);
    listedScope.MarkRunning();
    listedScope.RestoreStatus();
    DrainEventLoop();
    const std::string title = listed.GetTitle().utf8_string();
    // The listed job shows Running and then Scheduled, in that order.
    EXPECT_EQ(statusCells.written, (std::vector<std::string>{title + ": Running", title + ": Scheduled"}));
}

// ---- ProgressPulseScope ----

namespace {

using RecorderFactory = quorvel::test::CallRecordingFactory;

// The factory is installed before the InterfaceManager and the two log dialogs, so both windows
// are recording ones. windows[0] belongs to job and windows[1] to other, following the order of
// the OpenLogDialog calls.
class ProgressPulseScopeTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        factoryInstalled = Installed<WindowFactory>(factory);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        job.SetTitle("Pulsing job");
        other.SetTitle("Other job");
        Manager::Instance()->GetLogger()->OpenLogDialog(&job, "Pulsing job: Full Backup Creation", false);
        Manager::Instance()->GetLogger()->OpenLogDialog(&other, "Other job: Full Backup Creation", false);
    }

    void TearDown() override
    {
        DrainEventLoop();
        factoryInstalled.Uninstall();
        delete Manager::Instance()->RemoveInterfaceManager();
        TempDirTest::TearDown();
    }

    RecorderFactory factory;
    Installed<WindowFactory> factoryInstalled;
    Job job;
    Job other;
};

}  // namespace

// The scope starts the pulse, the nested SetProgressValue sets 3, and the end of the scope resets
// the gauge. The calls are read only after the loop has been drained.
TEST_F(ProgressPulseScopeTest, PulsesWhileTheStepRunsAndEmptiesTheGaugeAfterwards)
{
    ASSERT_EQ(factory.windows.size(), 2u);
    // A step on a worker thread, with a determinate step nested inside it.
    std::thread([&] {
        ProgressPulseScope pulse(&job);
        Manager::Instance()->GetLogger()->SetProgressValue(3, &job);
    }).join();
    DrainEventLoop();

    EXPECT_EQ(factory.windows[0]->Calls(), (std::vector<wxString>{"pulse", "value 3", "reset"}));
    EXPECT_TRUE(factory.windows[1]->Calls().empty()) << "another job's gauge is not touched";
}
