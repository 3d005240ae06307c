// The notification-area icon: its menu, its commands on the main window and
// its installation as the program's tray icon.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/QuorvelFrame.h"
#include "app/TaskBarIcon.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/ui/TrayIconView.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "jobs/Job.h"
#include "gui/DialogTesting.h"
#include "gui/NotificationServerRun.h"
#include "gui/DialogEnd.h"
#include "gui/RunningCommand.h"
#include "gui/WorkWithInputHeld.h"
#include "support/EventLoop.h"
#include "support/RecordingSystemActions.h"
#include "support/UnexpectedDialogs.h"
#include "support/WaitLimits.h"

namespace quorvel::test {
namespace {

// Opens the protected menu factory to the test.
class MenuOfIcon : public TaskBarIcon {
public:
    using TaskBarIcon::CreatePopupMenu;
};

// Keeps what the toolkit's log would show the user in a message box.
class RecordingLog : public wxLog {
public:
    // Keeps messages at wxLOG_Message or any more severe level, in arrival order. Info, status and
    // debug records are dropped.
    std::vector<wxString> messages;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Message)
            messages.push_back(message);
    }
};

// Each test starts from the default configuration. Each test ends with the main window destroyed,
// pending events run, and the InterfaceManager deleted, so the next test finds none.
class TaskBarIconTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->LoadDefaults();
    }
    void TearDown() override
    {
        // frame is a weak reference, null once a test's Exit has destroyed the window. Only a
        // window still alive is destroyed here.
        if (frame)
            frame->Destroy();
        // Destroying a top-level window is deferred. Draining lets that and other queued work
        // finish while the InterfaceManager still exists.
        DrainEventLoop();
        // RemoveInterfaceManager hands the manager back to the caller. Deleting it leaves the
        // program with no manager, which MakesTheInterfaceManagerWhenThereIsNone asserts.
        delete Manager::Instance()->RemoveInterfaceManager();
        DialogTest::TearDown();
    }

    // The main window, hidden as after a start, and the icon it made.
    TaskBarIcon& MakeMainWindow()
    {
        // Constructing the frame installs its TaskBarIcon as the current TrayIconView. The frame
        // stays hidden until something shows it.
        frame = new QuorvelFrame();
        auto* icon = dynamic_cast<TaskBarIcon*>(Installed<TrayIconView>::Current());
        EXPECT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetMainFrame(), frame.get());
        return *icon;
    }

    // Sends a menu command straight to the icon's handlers and handles it at once, as if the item
    // had been picked from the popup. No menu is shown.
    static void Choose(TaskBarIcon& icon, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        icon.ProcessEvent(command);
    }

    // Sends the left-button press that the icon treats as a click, handled synchronously.
    static void Click(TaskBarIcon& icon)
    {
        wxTaskBarIconEvent click(wxEVT_TASKBAR_LEFT_DOWN, &icon);
        icon.ProcessEvent(click);
    }

    // The reference turns null when the window is destroyed. Tests poll it to see that Exit closed
    // the window.
    wxWeakRef<QuorvelFrame> frame;
};

TEST_F(TaskBarIconTest, IsTheProgramsTrayIconForItsLifetime)
{
    TrayIconView* before = Installed<TrayIconView>::Current();
    {
        TaskBarIcon icon;
        EXPECT_EQ(Installed<TrayIconView>::Current(), &icon);
        EXPECT_EQ(InterfaceManager::TaskBarIcon(), &icon);
        icon.ShowTrayIcon("Quorvel");
        EXPECT_TRUE(icon.IsIconInstalled());
        // The jobs' count reaches it through the InterfaceManager.
        InterfaceManager::SetTrayTooltip("3 job(s) created.");
        // Any deferred work from the tooltip change runs before checking that the icon is still
        // installed.
        DrainEventLoop();
        EXPECT_TRUE(icon.IsIconInstalled());
    }
    // Destroying the icon restores the view that was current before it, not just an empty one.
    EXPECT_EQ(Installed<TrayIconView>::Current(), before);
}

TEST_F(TaskBarIconTest, MakesTheInterfaceManagerWhenThereIsNone)
{
    ASSERT_EQ(InterfaceManager::Existing(), nullptr);
    TaskBarIcon icon;
    EXPECT_NE(InterfaceManager::Existing(), nullptr);
    EXPECT_EQ(InterfaceManager::TaskBarIcon(), &icon);
}

TEST_F(TaskBarIconTest, MenuOffersAboutUpdatesSettingsOpenAndExit)
{
    MenuOfIcon icon;
    // CreatePopupMenu returns a new menu. Here the unique_ptr owns and deletes it.
    std::unique_ptr<wxMenu> menu(icon.CreatePopupMenu());
    ASSERT_NE(menu, nullptr);
    const struct {
        int id;
        const char* label;
    } expected[] = {
        {TaskBarIcon::ID_ABOUT, "&About"},
        {TaskBarIcon::ID_CHECK_FOR_UPDATES, "Check for updates"},
        {TaskBarIcon::ID_SETTINGS, "&Settings"},
        {TaskBarIcon::ID_OPEN, "&Open Quorvel"},
        {wxID_SEPARATOR, ""},
        {TaskBarIcon::ID_EXIT, "E&xit"},
    };
    // The count is asserted first so that every FindItemByPosition below stays in range.
    ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), expected[i].id) << i;
        EXPECT_EQ(item->GetItemLabel(), expected[i].label) << i;
        EXPECT_EQ(item->IsSeparator(), expected[i].id == wxID_SEPARATOR) << i;
        EXPECT_TRUE(item->GetHelp().empty()) << i;
    }
    // The identifiers are pinned to fixed values whose order, Open, About, Settings, updates,
    // Exit, differs from the menu's order.
    EXPECT_EQ(TaskBarIcon::ID_OPEN, 10001);
    EXPECT_EQ(TaskBarIcon::ID_ABOUT, 10002);
    EXPECT_EQ(TaskBarIcon::ID_SETTINGS, 10003);
    EXPECT_EQ(TaskBarIcon::ID_CHECK_FOR_UPDATES, 10004);
    EXPECT_EQ(TaskBarIcon::ID_EXIT, 10005);
}

TEST_F(TaskBarIconTest, AClickOrOpenShowsTheHiddenMainWindow)
{
    TaskBarIcon& icon = MakeMainWindow();
    ASSERT_FALSE(frame->IsShown());
    Click(icon);
    EXPECT_TRUE(frame->IsShown());
    // A second click on the shown window leaves it shown, so the click does not toggle the window.
    Click(icon);
    EXPECT_TRUE(frame->IsShown());

    // The window is hidden again so that Open is also checked from the hidden state.
    frame->Hide();
    Choose(icon, TaskBarIcon::ID_OPEN);
    EXPECT_TRUE(frame->IsShown());
    Choose(icon, TaskBarIcon::ID_OPEN);
    EXPECT_TRUE(frame->IsShown());
}

// Answers a dialog of type T with Cancel, checking its parent.
template <class T>
class ExpectChildOf : public wxExpectModalBase<T, ExpectChildOf<T>> {
public:
    explicit ExpectChildOf(wxWindow* parent) : parent(parent) {}

protected:
    // Checks that the dialog sits over the expected window, then cancels it so that it closes
    // without changing anything.
    int OnInvoked(T* dialog) const override
    {
        EXPECT_EQ(dialog->GetParent(), parent);
        return wxID_CANCEL;
    }

    wxWindow* parent;
};

TEST_F(TaskBarIconTest, AboutAndSettingsOpenTheirDialogsOverTheMainWindow)
{
    TaskBarIcon& icon = MakeMainWindow();
    // wxTEST_DIALOG fails unless the command shows exactly this modal dialog, answered by the
    // expectation.
    wxTEST_DIALOG(Choose(icon, TaskBarIcon::ID_ABOUT), ExpectChildOf<AboutDialog>(frame.get()));
    wxTEST_DIALOG(Choose(icon, TaskBarIcon::ID_SETTINGS), ExpectChildOf<SettingsDialog>(frame.get()));
}

TEST_F(TaskBarIconTest, ExitWhileABackupRunsIsRefusedAndTheProgramGoesOn)
{
    TaskBarIcon& icon = MakeMainWindow();
    Job job;
    job.SetTitle("Photos");
    job.SetSource(PathOf("photos"));
    BackupOperation running("Full Backup", job, true);
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    // Registering the operation with the engine makes a backup count as running when Exit is
    // chosen.
    engine->AddOperation(running);

    wxTEST_DIALOG(Choose(icon, TaskBarIcon::ID_EXIT),
                  wxExpectModal<wxMessageDialog>(wxID_OK).Describe("the refusal to close"));
    // Idle processing gives a deferred close its chance to run, so a surviving frame shows that
    // Exit was really refused.
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(frame);
    EXPECT_EQ(InterfaceManager::TaskBarIcon(), &icon);

    // The operation is removed so that later tests and TearDown do not see a backup running.
    engine->RemoveOperation(running);
}

// The system's package manager brings the program's updates: the item
// starts no program, opens nothing, says nothing and leaves the window be.
TEST_F(TaskBarIconTest, CheckForUpdatesStartsNothing)
{
    RecordingSystemActions system;
    // For its scope, the recorder is the current SystemActions and records calls instead of
    // carrying them out.
    Installed<SystemActions> systemInstalled(system);
    TaskBarIcon& icon = MakeMainWindow();
    const size_t windows = wxTopLevelWindows.size();
    {
        StrictModalHook noDialog(__FILE__, __LINE__, "no dialog is expected");
        Choose(icon, TaskBarIcon::ID_CHECK_FOR_UPDATES);
        // Work queued by the command also runs while the strict hook still turns any modal dialog
        // into a failure.
        DrainEventLoop();
    }
    EXPECT_TRUE(system.Calls().empty());
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
    EXPECT_FALSE(frame->IsShown());
}

TEST_F(TaskBarIconTest, ExitWithoutRunningBackupsEndsTheMainWindowAndTheIcon)
{
    TaskBarIcon& icon = MakeMainWindow();
    Choose(icon, TaskBarIcon::ID_EXIT);
    // The window closes in later events and idle time. RunEventLoopUntil keeps processing until
    // the weak reference is null, and fails if its wait limit passes first.
    ASSERT_TRUE(RunEventLoopUntil([&] {
        wxTheApp->ProcessIdle();
        return !frame;
    }));
    // When the window ends, the icon is also gone from the InterfaceManager.
    EXPECT_EQ(InterfaceManager::TaskBarIcon(), nullptr);
}

// Exit chosen while a command holds the input, during its work or under
// the question it asks after it: the window is closed once the command has
// returned, never inside it, and the close is not lost.
TEST_F(TaskBarIconTest, ExitWhileACommandRunsClosesTheWindowOnceItIsDone)
{
    for (const bool underTheQuestion : {false, true}) {
        SCOPED_TRACE(underTheQuestion ? "under the question" : "during the work");
        // The first pass makes the window. The second pass finds it closed by the first pass's
        // Exit and makes a new one.
        if (!frame)
            MakeMainWindow();
        // The icon is looked up on every pass because the second window brings its own icon.
        auto* icon = dynamic_cast<TaskBarIcon*>(Installed<TrayIconView>::Current());
        ASSERT_NE(icon, nullptr);
        bool aliveOnReturn = false;
        bool returned = false;
        // The command runs from inside the event loop, as a menu handler would. Exit then arrives
        // through events handled in its nested loop.
        wxTheApp->CallAfter([&] {
            // The command is running for the whole lambda. Exit chosen in that time must wait
            // until it returns.
            const RunningCommand running;
            std::atomic<bool> chosen{false};
            wxTimer choosing;
            choosing.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                Choose(*icon, TaskBarIcon::ID_EXIT);
                chosen = true;
            });
            // The one-shot timer fires in the nested loop, the question's modal loop or the
            // held-input work, so Exit is chosen inside the command.
            choosing.StartOnce(1);
            if (underTheQuestion) {
                wxMessageDialog question(frame.get(), "Delete it anyway?", "Confirm Action:", wxYES_NO);
                const ModalOnPurpose shown(question);
                wxTimer answering;
                answering.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                    if (chosen)
                        CancelShownDialog(question);
                });
                // Every 20 ms the timer cancels the question, but only once Exit has been chosen,
                // so Exit always lands while the question is shown.
                answering.Start(20);
                question.ShowModal();
            } else {
                RunWithInputHeld([&] {
                    const auto deadline = std::chrono::steady_clock::now() + EventWaitLimit();
                    // The work waits for Exit in 5 ms steps and gives up at EventWaitLimit, so the
                    // pass ends even if Exit never arrives.
                    while (!chosen && std::chrono::steady_clock::now() < deadline)
                        wxMilliSleep(5);
                });
            }
            // Draining while still inside the command lets a wrongly queued close run now. It
            // would then show as a dead frame in aliveOnReturn.
            DrainEventLoop();
            aliveOnReturn = frame;
            returned = true;
        });
        ASSERT_TRUE(RunEventLoopUntil([&] { return returned; }));
        EXPECT_TRUE(aliveOnReturn) << "the window closed inside the command";
        // Once the command has returned, idle processing must close the window. Otherwise the
        // queued Exit was dropped.
        EXPECT_TRUE(RunEventLoopUntil([&] {
            wxTheApp->ProcessIdle();
            return !frame;
        })) << "Exit was lost";
    }
}

TEST_F(TaskBarIconTest, ABalloonWithoutANotificationServiceShowsNothingAndAsksNothing)
{
    // No notification service answers on this bus.
    wxSetEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + PathOf("no-bus"));
    RecordingLog log;
    // SetActiveTarget returns the previous target, restored below so that later tests log as
    // before. The local log must stay installed no longer than it lives.
    wxLog* previous = wxLog::SetActiveTarget(&log);
    const size_t windows = wxTopLevelWindows.size();
    {
        StrictModalHook noDialog(__FILE__, __LINE__, "no dialog is expected");
        // The icon is made and destroyed inside the hook's scope, so a dialog shown while it is
        // torn down is caught too.
        TaskBarIcon icon;
        icon.ShowBalloon("Quorvel notification...", "Documents: Full Backup Creation completed successfully.");
        DrainEventLoop();
        EXPECT_EQ(wxTopLevelWindows.size(), windows) << "no window stands in for the notification";
    }
    wxLog::SetActiveTarget(previous);
    EXPECT_EQ(log.messages, std::vector<wxString>{});
}

// The balloon's body shows the text as it is, whatever the server makes of
// it: one that reads markup in bodies gets '&', '<' and '>' as entities
// (a destination's name like this one made such a server refuse the
// body), another the text itself.
TEST_F(TaskBarIconTest, ABalloonsBodyIsWrittenForWhatTheServerReads)
{
    const wxString text = "Job: \"Photos\" Full Backup Creation Failed. Time taken: 00:00:00. Reason: Full backup "
                          "failed: the destination folder \"/mnt/g_a\\b&<\\xE9/\" does not exist (is its drive "
                          "connected?).";
    // The test has two roles. Inside a notification-server run it only sends the balloon.
    // Otherwise it asks for the bodies that servers with the listed capabilities received.
    if (InNotificationServerRun()) {
        TaskBarIcon icon;
        icon.ShowBalloon("Quorvel notification...", text);
        return;
    }
    std::string escaped = text.utf8_string();
    // The text holds one '&' directly followed by one '<' and no '>', so a single replacement of
    // "&<" by "&amp;&lt;" gives the whole expected markup body.
    escaped.replace(escaped.find("&<"), 2, "&amp;&lt;");
    EXPECT_EQ(NotificationBodiesReceived("body,body-markup"), std::vector<std::string>{escaped});
    // A server without body markup gets the text unchanged.
    EXPECT_EQ(NotificationBodiesReceived("body,actions"), std::vector<std::string>{text.utf8_string()});
}

}  // namespace
}  // namespace quorvel::test
