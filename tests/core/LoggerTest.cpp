/*
 * Tests how Logger routes per-job calls to one LogWindow per job, made through the installed
 * WindowFactory and tied to the current InterfaceManager, and how it queues and shows
 * notifications. The fakes record each call as text along with the thread it ran on, so tests can
 * check call order and thread, and can flag any call that reaches a destroyed window. The fixture
 * registers a fresh ConfigManager and InterfaceManager with Manager and installs the fake factory
 * and main window. TearDown runs pending event-loop work before uninstalling anything, so work
 * posted to the GUI thread still finds the fakes. Tests cover calls from workers, window reuse,
 * losing the InterfaceManager, and the info bar, tray balloon and notifications window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/defs.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/LogWindow.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/WindowFactory.h"
#include "jobs/Job.h"
#include "support/EventLoop.h"
#include "support/FakeWindows.h"
#include "support/TempDirTest.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;

namespace {

using Lines = std::list<wxString>;
using Calls = std::vector<wxString>;

// A log window that records each call as text, with the thread it came on,
// and keeps the saved lines as the real window does (unstamped). Any call
// after its destruction is a failure.
class RecordingLogWindow : public LogWindow {
public:
    // The title is kept as given to the factory, so tests can check which title each made window
    // received.
    explicit RecordingLogWindow(const wxString& title) : title(title) {}

    // Both AddLog and SetTaskText record the call and also save the message, so task text shows up
    // in GetLogLines next to logged lines, as the call-order test expects.
    void AddLog(const wxString& message) override { Save("add " + message, message); }
    void SetTaskText(const wxString& message) override { Save("task " + message, message); }
    void SetStatusText(const wxString& text) override { Record("status " + text); }
    void SetProgressRange(int range) override { Record(wxString::Format("range %d", range)); }
    void SetProgressValue(int value) override { Record(wxString::Format("value %d", value)); }
    void PulseProgress() override { Record("pulse"); }
    void ResetProgress() override { Record("reset"); }
    void DisableCancel() override { Record("disable cancel"); }
    // Reading lines also counts as a call on the window, so it fails if the window has been
    // destroyed.
    Lines GetLogLines() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        CheckAlive();
        return lines;
    }
    // Record takes the mutex itself, and std::mutex is not recursive, so the call is recorded
    // before the lock for clearing the lines is taken.
    void Clear() override
    {
        Record("clear");
        std::lock_guard<std::mutex> lock(mutex);
        lines.clear();
    }
    void SetLogTitle(const wxString& text) override { Record("title " + text); }
    void ShowLog() override { Record("show"); }
    void HideLog() override { Record("hide"); }
    void RaiseLog() override { Record("raise"); }
    // Only marks the window as destroyed and records nothing; from then on any recorded call or
    // line read reports a failure through CheckAlive.
    void DestroyWindow() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        destroyed = true;
    }

    // Swapping with an empty vector returns everything since the last take and starts a new
    // record. Tests use it to throw away the calls made while opening a window.
    Calls TakeCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        Calls taken;
        taken.swap(calls);
        return taken;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return threads;
    }

    const wxString title;

private:
    // Callers hold the mutex when they call this. ADD_FAILURE does not stop the test, so one stray
    // call does not hide later checks.
    void CheckAlive() const
    {
        if (destroyed)
            ADD_FAILURE() << "a call reached the destroyed window " << title;
    }
    void Record(const wxString& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        CheckAlive();
        calls.push_back(call);
        threads.push_back(std::this_thread::get_id());
    }
    // The call and the line are stored under two separate locks, one after the other.
    void Save(const wxString& call, const wxString& line)
    {
        Record(call);
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
    }

    // Mutable so that the const readers GetLogLines and Threads can still lock it.
    mutable std::mutex mutex;
    Calls calls;
    std::vector<std::thread::id> threads;
    Lines lines;
    bool destroyed = false;
};

// Holds a reference to the queue it was made over, so a test can check it is the Logger's own
// queue; shown counts ShowWindow calls.
struct RecordingNotificationsWindow : NotificationsWindow {
    explicit RecordingNotificationsWindow(NotificationQueue& queue) : queue(queue) {}
    void ShowWindow() override { ++shown; }
    void DestroyWindow() override {}
    NotificationQueue& queue;
    int shown = 0;
};

// Owns every window it makes through unique_ptr, so the windows stay valid while the fixture
// lives, even after the Logger stops using them. It also records the parent and the thread of each
// log window it makes.
class RecordingWindowFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView* parent, const wxString& title) override
    {
        parents.push_back(parent);
        madeOn.push_back(std::this_thread::get_id());
        logWindows.push_back(std::make_unique<RecordingLogWindow>(title));
        return logWindows.back().get();
    }
    NotificationsWindow* CreateNotificationsWindow(MainWindowView* /*parent*/,
                                                   NotificationQueue& queue) override
    {
        // Clearing makeNotificationsWindows makes the factory fail, so a test can check what
        // happens when no notifications window can be made.
        if (!makeNotificationsWindows)
            return nullptr;
        notificationWindows.push_back(std::make_unique<RecordingNotificationsWindow>(queue));
        return notificationWindows.back().get();
    }

    bool makeNotificationsWindows = true;
    std::vector<MainWindowView*> parents;
    std::vector<std::thread::id> madeOn;
    std::vector<std::unique_ptr<RecordingLogWindow>> logWindows;
    std::vector<std::unique_ptr<RecordingNotificationsWindow>> notificationWindows;
};

// Of the main-window calls, only ShowInfoMessage is recorded, as "flags text", so tests can
// compare info-bar messages including their icon.
class InfoBarRecorder : public MainWindowView {
public:
    void SetJobCellText(const wxString&, const wxString&, unsigned) override {}
    void ShowInfoMessage(const wxString& text, int iconFlags) override
    {
        shown.push_back(wxString::Format("%d %s", iconFlags, text));
    }
    void ClearJobList() override {}
    void SetStatusBarText(const wxString&, int) override {}
    void RemoveLoadLayoutMenuItem(const wxString&) override {}

    Calls shown;
};

Job MakeJob(const wxString& title)
{
    Job job;
    job.SetTitle(title);
    return job;
}

// Each test gets its own Logger object, separate from any registered one, with the recording
// factory and main window installed for the whole test.
class LoggerTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        Manager::Instance()->AddConfigManager(new ConfigManager);
        // Saved because one test points Logger::instance at this fixture's logger; TearDown puts
        // the saved pointer back.
        registeredLogger = Logger::instance;
        factoryInstalled = Installed<WindowFactory>(factory);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        ui = InterfaceManager::Instance();
        mainWindowInstalled = Installed<MainWindowView>(mainWindow);
    }

    void TearDown() override
    {
        // Runs any work still posted to the GUI thread before the fakes are uninstalled, so that
        // work never runs after they are gone.
        DrainEventLoop();
        factoryInstalled.Uninstall();
        delete Manager::Instance()->RemoveInterfaceManager();
        mainWindowInstalled.Uninstall();
        Logger::instance = registeredLogger;
        TempDirTest::TearDown();
    }

    RecordingLogWindow* OpenedWindow(size_t index) { return factory.logWindows.at(index).get(); }

    Logger logger;
    Logger* registeredLogger = nullptr;
    RecordingWindowFactory factory;
    InfoBarRecorder mainWindow;
    Installed<WindowFactory> factoryInstalled;
    Installed<MainWindowView> mainWindowInstalled;
    InterfaceManager* ui = nullptr;
    // The two jobs differ only by title, which is how the Logger finds a job's window.
    const Job nightly = MakeJob("Nightly");
    const Job weekly = MakeJob("Weekly");
};

// Calls every per-job operation once.
void CallEveryPerJobOperation(Logger& logger, const Job* job)
{
    // Calls each per-job operation once, in a fixed order that kEveryPerJobCall mirrors.
    logger.Log("Saving backup.", job);
    logger.SetTaskText("Writing archive", job);
    logger.SetStatusText("Completed: 1 , Remaining: 2", job);
    logger.SetProgressRange(40, job);
    logger.SetProgressValue(7, job);
    logger.PulseProgress(job);
    logger.ResetProgress(job);
    logger.DisableCancel(job);
    logger.ShowLogDialog(job);
    logger.HideLogDialog(job);
}

// There are ten operations but eleven entries, because ShowLogDialog records "show" followed by
// "raise".
const Calls kEveryPerJobCall = {
    "add Saving backup.", "task Writing archive", "status Completed: 1 , Remaining: 2",
    "range 40",           "value 7",              "pulse",
    "reset",              "disable cancel",       "show",
    "raise",              "hide",
};

}  // namespace

TEST_F(LoggerTest, PerJobCallsForAJobWithoutAWindowDoNothing)
{
    // A window for another job exists, so the test can show it is left untouched. Its opening
    // calls are thrown away first.
    logger.OpenLogDialog(&weekly, "Weekly: Weekly Creation", false);
    OpenedWindow(0)->TakeCalls();

    CallEveryPerJobOperation(logger, &nightly);
    CallEveryPerJobOperation(logger, nullptr);

    EXPECT_TRUE(logger.GetLogLines(&nightly).empty());
    EXPECT_TRUE(logger.GetLogLines(nullptr).empty());
    // A null job never gets a window, even when asked to show one; the factory count stays at one.
    EXPECT_EQ(logger.OpenLogDialog(nullptr, "title", true), nullptr);
    EXPECT_EQ(factory.logWindows.size(), 1u);
    EXPECT_TRUE(OpenedWindow(0)->TakeCalls().empty()) << "another job's window is not touched";
}

TEST_F(LoggerTest, EveryPerJobCallReachesTheJobsWindowInCallOrder)
{
    LogWindow* opened = logger.OpenLogDialog(&nightly, "Nightly: Nightly Creation", false);
    ASSERT_EQ(opened, OpenedWindow(0));
    OpenedWindow(0)->TakeCalls();

    // A different copy of the job reaches the same window: it is found by title.
    const Job copy = nightly;
    CallEveryPerJobOperation(logger, &copy);

    EXPECT_EQ(OpenedWindow(0)->TakeCalls(), kEveryPerJobCall);
    EXPECT_EQ(logger.GetLogLines(&nightly), (Lines{"Saving backup.", "Writing archive"}));
}

TEST_F(LoggerTest, OpenLogDialogMakesOneWindowPerJobAndReusesItRetitledAndCleared)
{
    // Opening with show set records "show" then "raise"; opening hidden records nothing.
    LogWindow* first = logger.OpenLogDialog(&nightly, "Nightly: Nightly Creation", true);
    LogWindow* other = logger.OpenLogDialog(&weekly, "Weekly: Weekly Creation", false);
    ASSERT_EQ(factory.logWindows.size(), 2u);
    EXPECT_EQ(first, OpenedWindow(0));
    EXPECT_EQ(other, OpenedWindow(1));
    EXPECT_EQ(OpenedWindow(0)->title, "Nightly: Nightly Creation");
    EXPECT_EQ(OpenedWindow(1)->title, "Weekly: Weekly Creation");
    EXPECT_EQ(factory.parents, std::vector<MainWindowView*>(2, &mainWindow));
    EXPECT_EQ(OpenedWindow(0)->TakeCalls(), (Calls{"show", "raise"}));
    EXPECT_TRUE(OpenedWindow(1)->TakeCalls().empty()) << "made hidden";

    // A line is logged first, so the empty-lines check after each reuse shows that reuse clears
    // the earlier operation's log.
    logger.Log("first operation's line", &nightly);
    OpenedWindow(0)->TakeCalls();
    const struct {
        bool show;
        Calls expected;
    } reuses[] = {
        {false, {"title Nightly: Nightly Restore", "clear"}},
        {true, {"title Nightly: Nightly Restore", "clear", "show", "raise"}},
    };
    for (const auto& reuse : reuses) {
        SCOPED_TRACE(reuse.show);
        // Reusing a window gives back the same pointer. It is retitled and then cleared, and
        // "show" and "raise" follow only when show is set.
        EXPECT_EQ(logger.OpenLogDialog(&nightly, "Nightly: Nightly Restore", reuse.show), first);
        EXPECT_EQ(OpenedWindow(0)->TakeCalls(), reuse.expected);
        EXPECT_TRUE(logger.GetLogLines(&nightly).empty()) << "the next operation's log starts empty";
    }
    EXPECT_EQ(factory.logWindows.size(), 2u);
}

TEST_F(LoggerTest, OpenLogDialogGivesNothingWhenNoWindowCanBeMade)
{
    // With no factory installed there is nothing to make a window with, so nothing is returned.
    factoryInstalled.Uninstall();
    EXPECT_EQ(logger.OpenLogDialog(&nightly, "no factory", true), nullptr);
    factoryInstalled = Installed<WindowFactory>(factory);

    delete Manager::Instance()->RemoveInterfaceManager();
    EXPECT_EQ(logger.OpenLogDialog(&nightly, "no InterfaceManager", true), nullptr);
    // OpenLogDialog does not create a new InterfaceManager on demand once the old one has been
    // removed.
    EXPECT_EQ(InterfaceManager::instance, nullptr) << "none is made after the main window removed it";
    EXPECT_TRUE(factory.logWindows.empty());

    // A job that got no window stays without one.
    logger.Log("lost", &nightly);
    EXPECT_TRUE(logger.GetLogLines(&nightly).empty());
}

TEST_F(LoggerTest, CallsFromWorkersArePassedOnAtOnceOnTheirOwnThreads)
{
    RecordingLogWindow* window = nullptr;
    // The cast is valid because every log window here comes from the recording factory.
    window = static_cast<RecordingLogWindow*>(logger.OpenLogDialog(&nightly, "Nightly", false));
    ASSERT_NE(window, nullptr);

    // Lines through the Logger and straight to the window interleave in one
    // order, and the Logger's copy holds the last one at once, without the
    // GUI thread having run anything.
    constexpr int kLines = 500;
    std::thread::id workerId;
    Lines seenByWorker;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        for (int i = 0; i < kLines; ++i) {
            // Odd lines go straight to the window and even lines go through the Logger. They come
            // back in one unbroken order, which means the Logger passes each call on at once, on
            // the caller's thread, rather than posting it.
            if (i % 2)
                window->AddLog(wxString::Format("line %d", i));
            else
                logger.Log(wxString::Format("line %d", i), &nightly);
        }
        seenByWorker = logger.GetLogLines(&nightly);
    });
    worker.join();

    Lines expected;
    for (int i = 0; i < kLines; ++i)
        expected.push_back(wxString::Format("line %d", i));
    EXPECT_EQ(seenByWorker, expected);
    const std::vector<std::thread::id> threads = window->Threads();
    // One recorded thread per AddLog, whichever route it took, with the worker's thread at both
    // ends.
    ASSERT_EQ(threads.size(), size_t(kLines));
    EXPECT_EQ(threads.front(), workerId);
    EXPECT_EQ(threads.back(), workerId);
}

TEST_F(LoggerTest, OpenLogDialogFromAWorkerMakesTheWindowOnTheGuiThread)
{
    std::atomic<LogWindow*> opened{nullptr};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        opened = logger.OpenLogDialog(&nightly, "Nightly: Nightly Creation", true);
        logger.Log("first line", &nightly);
        done = true;
    });
    // The worker's OpenLogDialog hands back the window that is made on the GUI thread. Running the
    // event loop here is what lets the worker get that window and finish.
    ASSERT_TRUE(RunEventLoopUntil([&] { return done.load(); }));
    worker.join();

    ASSERT_EQ(factory.logWindows.size(), 1u);
    // Exactly one window was made, and it was made on this test's own thread, which runs the event
    // loop.
    EXPECT_EQ(factory.madeOn, std::vector<std::thread::id>{std::this_thread::get_id()});
    EXPECT_EQ(opened.load(), OpenedWindow(0));
    EXPECT_EQ(OpenedWindow(0)->TakeCalls(), (Calls{"show", "raise", "add first line"}));

    // Reusing it from a worker does not wait for the GUI thread: the calls are
    // made on the worker.
    done = false;
    std::thread::id reuserId;
    std::thread reuser([&] {
        reuserId = std::this_thread::get_id();
        opened = logger.OpenLogDialog(&nightly, "Nightly: Nightly Restore", false);
        done = true;
    });
    ASSERT_TRUE(RunEventLoopUntil([&] { return done.load(); }));
    reuser.join();
    EXPECT_EQ(opened.load(), OpenedWindow(0));
    EXPECT_EQ(factory.logWindows.size(), 1u);
    // Reuse only retitles and clears an existing window, so it runs directly on the worker, as the
    // last recorded thread shows.
    EXPECT_EQ(OpenedWindow(0)->TakeCalls(), (Calls{"title Nightly: Nightly Restore", "clear"}));
    EXPECT_EQ(OpenedWindow(0)->Threads().back(), reuserId);
}

TEST_F(LoggerTest, CallsAfterTheInterfaceManagerIsGoneDoNothing)
{
    logger.OpenLogDialog(&nightly, "Nightly", true);
    logger.Log("before", &nightly);

    // What the main window's destructor does; the windows are destroyed with it.
    delete Manager::Instance()->RemoveInterfaceManager();

    std::thread worker([&] {
        CallEveryPerJobOperation(logger, &nightly);
        EXPECT_TRUE(logger.GetLogLines(&nightly).empty());
    });
    worker.join();
    CallEveryPerJobOperation(logger, &nightly);
    EXPECT_TRUE(logger.GetLogLines(&nightly).empty());

    // A later InterfaceManager never hands out the old window.
    Manager::Instance()->AddInterfaceManager(ui = new InterfaceManager);
    // A new InterfaceManager gets a new window made under the new title rather than the one left
    // from before.
    EXPECT_NE(logger.OpenLogDialog(&nightly, "Nightly again", false), OpenedWindow(0));
    ASSERT_EQ(factory.logWindows.size(), 2u);
    EXPECT_EQ(OpenedWindow(1)->title, "Nightly again");
}

TEST_F(LoggerTest, AWindowThatForgetsItselfIsNoLongerReached)
{
    // ForgetLogWindow is called on the class, not on an object, so Logger::instance is pointed at
    // this logger first.
    Logger::instance = &logger;
    LogWindow* window = logger.OpenLogDialog(&nightly, "Nightly", false);
    logger.OpenLogDialog(&weekly, "Weekly", false);

    // The window is forgotten before it is destroyed, so the per-job calls after this never reach
    // it; if they did, CheckAlive would report a failure.
    Logger::ForgetLogWindow(window);
    window->DestroyWindow();

    CallEveryPerJobOperation(logger, &nightly);
    EXPECT_TRUE(logger.GetLogLines(&nightly).empty());
    // Forgetting one window leaves the other job's window in place.
    logger.Log("still mapped", &weekly);
    EXPECT_EQ(logger.GetLogLines(&weekly), Lines{"still mapped"});
}

TEST_F(LoggerTest, AddNotificationQueuesEveryTextAndShowsItInTheInfoBarWhenAsked)
{
    // Every text is queued. Only texts marked to be shown reach the info bar, and only while a
    // main window is installed, always with the information icon.
    logger.AddNotification("quiet", false);
    logger.AddNotification("shown", true);
    mainWindowInstalled.Uninstall();
    logger.AddNotification("no main window yet", true);
    mainWindowInstalled = Installed<MainWindowView>(mainWindow);

    EXPECT_EQ(logger.GetNotifications(), (NotificationQueue{"quiet", "shown", "no main window yet"}));
    EXPECT_EQ(mainWindow.shown, Calls{wxString::Format("%d shown", wxICON_INFORMATION)});
}

TEST_F(LoggerTest, AddNotificationWithBalloonQueuesTheTextAndShowsItInTheInfoBarAndTheTraysBalloon)
{
    quorvel::test::FakeTrayIcon tray;
    Installed<TrayIconView> trayInstalled(tray);

    logger.AddNotificationWithBalloon("Some job files were not loaded");
    // Drained so anything posted to the GUI thread has run before the info bar and tray balloon
    // are checked.
    DrainEventLoop();

    EXPECT_EQ(logger.GetNotifications(), NotificationQueue{"Some job files were not loaded"});
    EXPECT_EQ(mainWindow.shown, Calls{wxString::Format("%d Some job files were not loaded", wxICON_INFORMATION)});
    // The balloon is recorded as its title and text joined by "|".
    EXPECT_EQ(tray.balloons, std::vector<wxString>{"Quorvel notification...|Some job files were not loaded"});
}

TEST_F(LoggerTest, AddNotificationFromAWorkerShowsTheInfoBarOnTheGuiThread)
{
    std::thread worker([&] {
        // Notifications from a worker are queued straight away, while the info-bar message is
        // posted to the GUI thread.
        for (int i = 0; i < 3; ++i)
            logger.AddNotification(wxString::Format("Job: \"Nightly\" %d", i), true);
    });
    worker.join();
    {
        // The queue is shared with workers, so it is read under the Logger's notifications mutex.
        std::lock_guard<std::mutex> lock(logger.GetNotificationsMutex());
        EXPECT_EQ(logger.GetNotifications().size(), 3u) << "queued at once";
    }
    EXPECT_TRUE(mainWindow.shown.empty()) << "no window is touched on the worker";

    ASSERT_TRUE(RunEventLoopUntil([&] { return mainWindow.shown.size() == 3; }));
    EXPECT_EQ(mainWindow.shown.back(), wxString::Format("%d Job: \"Nightly\" 2", wxICON_INFORMATION));

    // The info bar of a main window that has gone is not reached.
    std::thread([&] { logger.AddNotification("late", true); }).join();
    delete Manager::Instance()->RemoveInterfaceManager();
    DrainEventLoop();
    EXPECT_EQ(mainWindow.shown.size(), 3u);
}

TEST_F(LoggerTest, ShowNotificationsShowsANewWindowOverTheQueueEachTime)
{
    // Each call makes and shows a new window over the Logger's own queue, and earlier windows are
    // not reused.
    logger.ShowNotifications();
    logger.ShowNotifications();
    ASSERT_EQ(factory.notificationWindows.size(), 2u);
    for (const auto& window : factory.notificationWindows) {
        EXPECT_EQ(&window->queue, &logger.GetNotifications());
        EXPECT_EQ(window->shown, 1) << "each window is shown once, as it is made";
    }

    // No window is added when the factory makes none, or when there is no InterfaceManager.
    factory.makeNotificationsWindows = false;
    logger.ShowNotifications();
    delete Manager::Instance()->RemoveInterfaceManager();
    logger.ShowNotifications();
    EXPECT_EQ(factory.notificationWindows.size(), 2u);
}
