/*
 * Tests InterfaceManager against fakes installed through Installed handles. The fakes are a main
 * window that records each call as a line of text, a tray icon, and a window factory whose log and
 * notification windows record their destruction in one shared list. Each test registers a fresh
 * ConfigManager and InterfaceManager with Manager, and settings are written under TempDirTest's
 * directory. The tests check the status words written into the job list, and the hand-off of
 * worker-thread calls to the GUI thread in call order. They also check that nothing is reached
 * once the manager is removed, the ownership of factory-made windows, and the saved layout list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/filefn.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/LogWindow.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/WindowFactory.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::ReadBytes;
using quorvel::test::RunEventLoopUntil;

namespace {

// Records every call as one line of text.
class RecordingMainWindow : public MainWindowView {
public:
    // Title and column come first, so an expected line reads "cell <job> <column> <text>".
    void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) override
    {
        calls.push_back(wxString::Format("cell %s %u %s", jobTitle, column, text));
    }
    void ShowInfoMessage(const wxString& text, int iconFlags) override
    {
        calls.push_back(wxString::Format("info %d %s", iconFlags, text));
    }
    void ClearJobList() override { calls.push_back("clear"); }
    void SetStatusBarText(const wxString& text, int field) override
    {
        // The brackets show an empty text as "[]" instead of a trailing space.
        calls.push_back(wxString::Format("status %d [%s]", field, text));
    }
    void RemoveLoadLayoutMenuItem(const wxString& label) override { calls.push_back("menu " + label); }

    std::vector<wxString> calls;
};

// Windows that record their destruction in a shared list.
struct FakeLogWindow : LogWindow {
    // log refers to the factory's list, so the destruction order across every window lands in one
    // place.
    FakeLogWindow(std::vector<wxString>& log, const wxString& name) : log(log), name(name) {}
    void DestroyWindow() override { log.push_back("destroy " + name); }
    std::vector<wxString>& log;
    wxString name;
};

struct FakeNotificationsWindow : NotificationsWindow {
    FakeNotificationsWindow(std::vector<wxString>& log, NotificationQueue& queue) : log(log), queue(queue) {}
    void ShowWindow() override { log.push_back("show notifications"); }
    void DestroyWindow() override { log.push_back("destroy notifications"); }
    std::vector<wxString>& log;
    NotificationQueue& queue;
};

// Keeps each window it makes in a unique_ptr, so the pointers handed to the manager stay valid for
// as long as the factory lives. DestroyWindow only records the call.
class FakeWindowFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView* parent, const wxString& title) override
    {
        parents.push_back(parent);
        logWindows.push_back(std::make_unique<FakeLogWindow>(destroyed, title));
        return logWindows.back().get();
    }
    NotificationsWindow* CreateNotificationsWindow(MainWindowView* parent,
                                                   NotificationQueue& queue) override
    {
        parents.push_back(parent);
        notificationWindows.push_back(std::make_unique<FakeNotificationsWindow>(destroyed, queue));
        return notificationWindows.back().get();
    }

    // The parent passed with each creation, in creation order.
    std::vector<MainWindowView*> parents;
    // Filled by the windows' DestroyWindow calls, in the order they come.
    std::vector<wxString> destroyed;
    std::vector<std::unique_ptr<FakeLogWindow>> logWindows;
    std::vector<std::unique_ptr<FakeNotificationsWindow>> notificationWindows;
};

class InterfaceManagerTest : public quorvel::test::TempDirTest {
protected:
    // After the base setup, a new ConfigManager and InterfaceManager are registered. The recording
    // main window is installed so that every main-window call the manager makes is recorded.
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A fresh store: several tests may share one process.
        Manager::Instance()->AddConfigManager(new ConfigManager);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        ui = InterfaceManager::Instance();
        // Move-assigned into a fixture member so that the installation lasts the whole test and
        // can be taken away in TearDown.
        mainWindowInstalled = Installed<MainWindowView>(mainWindow);
    }

    void TearDown() override
    {
        // Runs hand-offs still queued for the GUI thread while this test's manager and main window
        // still exist, so none of them reaches the next test.
        DrainEventLoop();
        // The factory object is a local of the test body and is already gone by now, so its handle
        // must be dropped.
        factoryInstalled.Uninstall();
        // The same removal the main window's destructor does, as the tests below note.
        delete Manager::Instance()->RemoveInterfaceManager();
        mainWindowInstalled.Uninstall();
        TempDirTest::TearDown();
    }

    InterfaceManager* ui = nullptr;
    RecordingMainWindow mainWindow;
    Installed<MainWindowView> mainWindowInstalled;
    Installed<WindowFactory> factoryInstalled;
};

using Layouts = InterfaceManager::LayoutList;

}  // namespace

// Codes 0 to 5 map to six status words, written into column 6. Codes outside that range, such as 6
// or -1, write nothing.
TEST_F(InterfaceManagerTest, SetJobStatusWritesTheStatusWordIntoTheStatusColumn)
{
    const struct {
        int status;
        const char* expected;  // nullptr: nothing is written
    } cases[] = {
        {0, "cell Nightly 6 Enabled"},   {1, "cell Nightly 6 Disabled"}, {2, "cell Nightly 6 Failed"},
        {3, "cell Nightly 6 Running"},   {4, "cell Nightly 6 Scheduled"}, {5, "cell Nightly 6 Warnings"},
        {6, nullptr},                    {-1, nullptr},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.status);
        // Cleared for each case, so each row checks only its own call.
        mainWindow.calls.clear();
        InterfaceManager::SetJobStatus("Nightly", each.status);
        if (each.expected)
            EXPECT_EQ(mainWindow.calls, std::vector<wxString>{each.expected});
        else
            EXPECT_TRUE(mainWindow.calls.empty());
    }
}

// Odd indices set code 3, Running, and even ones set code 5, Warnings. All 200 must reach the main
// window in the order they were made.
TEST_F(InterfaceManagerTest, SetJobStatusFromAWorkerIsHandedToTheGuiThreadInCallOrder)
{
    std::vector<wxString> expected;
    for (int i = 0; i < 200; ++i)
        expected.push_back(wxString::Format("cell Job %d 6 %s", i, i % 2 ? "Running" : "Warnings"));

    std::thread worker([] {
        wxString title;
        for (int i = 0; i < 200; ++i) {
            title = wxString::Format("Job %d", i);
            InterfaceManager::SetJobStatus(title, i % 2 ? 3 : 5);
            // Overwriting title after each call shows that the hand-off holds its own text:
            // otherwise this text would appear in the recorded cells.
            title = "changed after the call";
        }
    });
    worker.join();
    // After the join nothing has run yet: the worker's calls wait until the event loop turns.
    EXPECT_TRUE(mainWindow.calls.empty()) << "nothing is touched on the worker thread";

    // A status set on the GUI thread afterwards lands after the worker's.
    InterfaceManager::SetJobStatus("Last", 2);
    expected.push_back("cell Last 6 Failed");
    // Waits with >= rather than == so that extra calls cannot stall the wait. The equality check
    // that follows catches them.
    ASSERT_TRUE(RunEventLoopUntil([&] { return mainWindow.calls.size() >= expected.size(); }));
    EXPECT_EQ(mainWindow.calls, expected);
}

TEST_F(InterfaceManagerTest, AHandOffArrivingAfterTheInterfaceManagerIsGoneDoesNothing)
{
    // The status is queued from a worker. By the time the queued call runs, the manager is gone.
    std::thread([] { InterfaceManager::SetJobStatus("Nightly", 3); }).join();

    // What the main window's destructor does.
    delete Manager::Instance()->RemoveInterfaceManager();
    DrainEventLoop();

    EXPECT_TRUE(mainWindow.calls.empty());
    // instance, the static pointer, is read directly so that the check does not go through
    // Instance.
    EXPECT_EQ(InterfaceManager::instance, nullptr) << "the hand-off must not make a new one";
}

// After removal, Instance, Manager's accessor and both view accessors give null. Calls from the
// GUI thread and from a worker reach neither the main window nor the tray.
TEST_F(InterfaceManagerTest, OnceRemovedNoneIsMadeAgainAndLateCallsReachNothing)
{
    struct : TrayIconView {
        void ShowTrayIcon(const wxString& tooltip) override { tooltips.push_back(tooltip); }
        void ShowBalloon(const wxString&, const wxString&) override {}
        std::vector<wxString> tooltips;
    } tray;
    Installed<TrayIconView> trayInstalled(tray);
    ui->AddLayout("Wide", "a=1");
    ConfigManager* config = Manager::Instance()->GetConfigManager();
    config->SetBool("ShowTimeStamps", true);
    // This file, saved while the manager exists, is the reference for the later check that a late
    // save leaves it unchanged.
    ASSERT_TRUE(SettingsFileParser::SaveSettings());
    const std::string saved = ReadBytes(SettingsFileParser::SettingsFilePath());

    // What the main window's destructor does; the window itself may still be
    // going away.
    delete Manager::Instance()->RemoveInterfaceManager();

    EXPECT_EQ(InterfaceManager::Instance(), nullptr);
    EXPECT_EQ(Manager::Instance()->GetInterfaceManager(), nullptr);
    EXPECT_EQ(InterfaceManager::instance, nullptr);
    EXPECT_EQ(InterfaceManager::MainFrame(), nullptr);
    EXPECT_EQ(InterfaceManager::TaskBarIcon(), nullptr);
    InterfaceManager::SetJobStatus("Nightly", 3);
    InterfaceManager::SetTrayTooltip("1 job(s) created.");
    std::thread([] { InterfaceManager::SetJobStatus("Nightly", 2); }).join();
    DrainEventLoop();
    EXPECT_TRUE(mainWindow.calls.empty());
    EXPECT_TRUE(tray.tooltips.empty());

    // A late save would lose the layouts: the file is left as it was. A late
    // load still reads the settings.
    config->SetBool("ShowTimeStamps", false);
    EXPECT_FALSE(SettingsFileParser::SaveSettings());
    EXPECT_EQ(ReadBytes(SettingsFileParser::SettingsFilePath()), saved);
    SettingsFileParser::LoadSettings();
    bool stamps = false;
    // LoadSettings brings back the saved true over the false set in memory.
    EXPECT_TRUE(config->GetBool("ShowTimeStamps", stamps));
    EXPECT_TRUE(stamps);
    // Loading settings must not bring the manager back.
    EXPECT_EQ(InterfaceManager::instance, nullptr);
}

// Without a factory installed, CreateLogDialog gives null. With one installed, each window is made
// by the factory with the main window as parent, and the notification window gets the very queue
// passed in. Deleting the manager destroys all three in creation order.
TEST_F(InterfaceManagerTest, OwnedWindowsAreMadeByTheFactoryAndDestroyedWithTheManager)
{
    NotificationQueue queue{"one"};
    EXPECT_EQ(ui->CreateLogDialog("no factory yet"), nullptr);

    FakeWindowFactory factory;
    factoryInstalled = Installed<WindowFactory>(factory);
    LogWindow* first = ui->CreateLogDialog("Nightly: Nightly Creation");
    LogWindow* second = ui->CreateLogDialog("Weekly: Weekly Restore");
    NotificationsWindow* notifications = ui->CreateNotificationsDialog(queue);

    ASSERT_EQ(factory.logWindows.size(), 2u);
    EXPECT_EQ(first, factory.logWindows[0].get());
    EXPECT_EQ(second, factory.logWindows[1].get());
    EXPECT_EQ(factory.logWindows[0]->name, "Nightly: Nightly Creation");
    ASSERT_EQ(factory.notificationWindows.size(), 1u);
    EXPECT_EQ(notifications, factory.notificationWindows[0].get());
    EXPECT_EQ(&factory.notificationWindows[0]->queue, &queue);
    // Three creations, each given the installed main window as parent.
    EXPECT_EQ(factory.parents, std::vector<MainWindowView*>(3, &mainWindow));
    EXPECT_TRUE(factory.destroyed.empty());

    delete Manager::Instance()->RemoveInterfaceManager();
    EXPECT_EQ(factory.destroyed,
              (std::vector<wxString>{"destroy Nightly: Nightly Creation", "destroy Weekly: Weekly Restore",
                                     "destroy notifications"}));
}

// Clears the list, then blanks status fields 0 through 3 in order. With the main window handle
// gone, the second call must still run.
TEST_F(InterfaceManagerTest, ClearJobDetailsEmptiesTheListAndFourStatusFields)
{
    ui->ClearJobDetails();
    EXPECT_EQ(mainWindow.calls, (std::vector<wxString>{"clear", "status 0 []", "status 1 []", "status 2 []",
                                                       "status 3 []"}));

    mainWindowInstalled.Uninstall();
    ui->ClearJobDetails();  // no main window yet: nothing to reach
}

// An empty name or empty data is ignored. Identical entries are appended again, and insertion
// order is kept.
TEST_F(InterfaceManagerTest, AddLayoutRefusesAnEmptyNameOrDataAndKeepsDuplicates)
{
    ui->AddLayout("", "data");
    ui->AddLayout("name", "");
    ui->AddLayout("Wide", "a=1");
    ui->AddLayout("Wide", "a=1");
    ui->AddLayout("Tall", "b=2");
    EXPECT_EQ(ui->GetLayouts(), (Layouts{{"Wide", "a=1"}, {"Wide", "a=1"}, {"Tall", "b=2"}}));
}

// Of the three "Wide" entries, both that hold "second" go and the one holding "first" stays. The
// menu item is removed by its label once, and the settings file is written with the remaining
// layouts in their order.
TEST_F(InterfaceManagerTest, DeleteLayoutRemovesTheLaterOfASharedNameAndItsCopiesThenSaves)
{
    ui->AddLayout("Wide", "first");
    ui->AddLayout("Tall", "other");
    ui->AddLayout("Wide", "second");
    ui->AddLayout("Wide", "second");

    EXPECT_TRUE(ui->DeleteLayout("Wide"));

    EXPECT_EQ(ui->GetLayouts(), (Layouts{{"Wide", "first"}, {"Tall", "other"}}));
    EXPECT_EQ(mainWindow.calls, std::vector<wxString>{"menu Wide"});
    const std::string written = ReadBytes(SettingsFileParser::SettingsFilePath());
    EXPECT_NE(written.find("<Perspectives>\n"
                           "    <LayoutName name=\"Wide\" data=\"first\"/>\n"
                           "    <LayoutName name=\"Tall\" data=\"other\"/>\n"
                           "  </Perspectives>"),
              std::string::npos)
        << written;
}

// Names match case-sensitively, so "wide" misses "Wide", and an empty name finds nothing. Both
// give false, make no menu call and write no settings file.
TEST_F(InterfaceManagerTest, DeleteLayoutOfAnUnknownNameTouchesNothing)
{
    ui->AddLayout("Wide", "first");
    EXPECT_FALSE(ui->DeleteLayout("wide"));
    EXPECT_FALSE(ui->DeleteLayout(""));

    EXPECT_EQ(ui->GetLayouts(), (Layouts{{"Wide", "first"}}));
    EXPECT_TRUE(mainWindow.calls.empty());
    EXPECT_FALSE(wxFileExists(SettingsFileParser::SettingsFilePath()));
}
