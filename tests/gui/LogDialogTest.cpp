/*
 * Tests a log window whose lines are saved at the moment of each call, from any thread, while its
 * controls (the list, the task and status texts, the gauge and the Cancel button) change only when
 * the GUI thread runs. TestLogDialog exposes the base form's controls and presses buttons by
 * sending button events. LogDialogTest installs a fresh ConfigManager and a RecordingCanceller,
 * and turns wx assertions into test failures. LoggerWithLogDialogsTest also installs a
 * TestWindowFactory and an InterfaceManager, so the Logger opens TestLogDialogs from worker
 * threads. Most tests queue changes on a worker, join it, then run the event loop until the
 * controls catch up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "DialogTesting.h"
#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/Installed.h"
#include "core/ui/OperationCanceller.h"
#include "core/ui/WindowFactory.h"
#include "gui/GuiWindowFactory.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "jobs/Job.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;

namespace {

using Lines = std::list<wxString>;
using Rows = std::vector<wxString>;

// Answers the "Cancel Operation?" question (wxID_YES, wxID_NO or
// wxID_CANCEL) after checking its texts.
class ExpectCancelQuestion : public wxExpectModalBase<wxMessageDialog, ExpectCancelQuestion> {
public:
    // The answer is handed back as the button the user pressed, so the code under test sees a real
    // Yes, No or Cancel.
    explicit ExpectCancelQuestion(int answer) : answer(answer) {}

protected:
    // Called when wxTEST_DIALOG's code shows the expected modal message box. Its texts are
    // checked, and its return value becomes the box's result; the box itself is never shown.
    int OnInvoked(wxMessageDialog* question) const override
    {
        EXPECT_EQ(question->GetMessage(), "Cancel Operation?");
        EXPECT_EQ(question->GetCaption(), "Confirm");
        // Masking with the button bits ignores other style bits, such as icons, so only the
        // offered buttons are checked: Yes, No and Cancel together.
        EXPECT_EQ(question->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);
        return answer;
    }

    int answer;
};

// Reaches the form's parts and presses its buttons as the user would.
class TestLogDialog : public LogDialog {
public:
    using LogDialog::LogDialog;
    // Lets a test tell when the toolkit really deletes the window, which can come well after
    // DestroyWindow or Destroy is called.
    ~TestLogDialog() override
    {
        if (deleted)
            *deleted = true;
    }
    using LogDialogBase::cancelButton;
    using LogDialogBase::closeButton;
    using LogDialogBase::gauge;
    using LogDialogBase::logList;
    using LogDialogBase::statusText;
    using LogDialogBase::taskText;

    // Sends the click through the button's own handling, so handlers bound on the dialog receive
    // it by propagation, as with a real click. The event object is set for handlers that ask which
    // button sent it.
    void Press(wxButton* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }

    // The rows the list knows of.
    size_t RowCount() const { return static_cast<size_t>(logList->GetItemCount()); }

    // Reads the list control itself, so it shows only what the GUI thread has applied so far.
    // GetLogLines gives the lines saved at each call instead.
    Rows VisibleRows() const
    {
        Rows rows;
        for (int row = 0; row < logList->GetItemCount(); ++row)
            rows.push_back(logList->GetItemText(row));
        return rows;
    }

    // Set to true when the toolkit deletes the window.
    bool* deleted = nullptr;
};

// Makes the same windows as the GuiWindowFactory, open to the tests.
class TestWindowFactory : public WindowFactory {
public:
    // The parent is ignored and the window has none. Tests can therefore dynamic_cast what the
    // Logger returns to TestLogDialog and reach its controls.
    LogWindow* CreateLogWindow(MainWindowView* /*parent*/, const wxString& title) override
    {
        return new TestLogDialog(nullptr, title);
    }
    // No notifications window is made here; these tests never use one.
    NotificationsWindow* CreateNotificationsWindow(MainWindowView*, NotificationQueue&) override
    {
        return nullptr;
    }
};

// Keeps the windows whose operation the user confirmed to cancel.
class RecordingCanceller : public OperationCanceller {
public:
    // Only records the window, so a test can check that only a confirmed cancel reaches the
    // canceller.
    void CancelOperation(LogWindow* window) override { cancelled.push_back(window); }

    std::vector<LogWindow*> cancelled;
};

// Installed as the wx assert handler for each test. A wx assertion raised on any path then fails
// the test and names its place, instead of stopping the run with a message box.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE() << "wx assertion " << condition << " (" << message << ") in " << function << " at " << file
                  << ":" << line;
}

// Copies the saved lines into a vector, so they can be compared with VisibleRows.
Rows AsRows(const Lines& lines)
{
    return Rows(lines.begin(), lines.end());
}

// True when the line is a local time stamp such as "2016-05-04-13:45:10: "
// followed by the message.
bool IsStamped(const wxString& line, const wxString& message)
{
    // Compiled once and shared by every call. regex_match requires the whole prefix to match, so a
    // stamp missing a digit or the trailing ": " fails.
    static const std::regex stamp(R"(\d{4}-\d\d-\d\d-\d\d:\d\d:\d\d: )");
    // The stamp has a fixed length of 21 characters. For "2016-05-04-13:45:10: Saving backup.",
    // Left(21) is the stamp and Mid(21) is "Saving backup.", which must equal the message exactly.
    const size_t stampLength = wxString("2016-05-04-13:45:10: ").length();
    return std::regex_match(line.Left(stampLength).ToStdString(), stamp) && line.Mid(stampLength) == message;
}

class LogDialogTest : public quorvel::test::TempDirTest {
protected:
    // The assert handler goes in first so the dialog's construction is covered too. The canceller
    // is installed before the dialog exists, so its Cancel button reaches the recorder.
    void SetUp() override
    {
        TempDirTest::SetUp();
        previousAssertHandler = wxSetAssertHandler(&FailOnAssert);
        config = new ConfigManager;
        Manager::Instance()->AddConfigManager(config);
        cancellerInstalled = Installed<OperationCanceller>(canceller);
        dialog = new TestLogDialog(nullptr, "Nightly: Nightly Creation");
    }

    // Drains first, so that changes still queued run while the dialog exists. DestroyWindow only
    // schedules deletion, and ProcessIdle performs it. The dialog is null when a test deleted it
    // itself. The canceller and the assert handler are restored only after the window is gone.
    void TearDown() override
    {
        DrainEventLoop();
        if (dialog)
            dialog->DestroyWindow();
        wxTheApp->ProcessIdle();
        cancellerInstalled.Uninstall();
        wxSetAssertHandler(previousAssertHandler);
        TempDirTest::TearDown();
    }

    // The dialog reads this setting when it saves a line. With it on, each saved line carries the
    // local time stamp that IsStamped checks.
    void SetTimeStamps(bool on) { config->SetBool("ShowTimeStamps", on); }

    TestLogDialog* dialog = nullptr;
    ConfigManager* config = nullptr;
    RecordingCanceller canceller;
    // Refers to a member of canceller, so canceller must stay declared above this line.
    std::vector<LogWindow*>& cancelled = canceller.cancelled;
    // Default-made here and assigned in SetUp. TearDown uninstalls it before restoring anything
    // else.
    Installed<OperationCanceller> cancellerInstalled;
    wxAssertHandler_t previousAssertHandler = nullptr;
};

}  // namespace

TEST_F(LogDialogTest, IsMadeHiddenWithItsTitleAndOneColumn)
{
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Nightly: Nightly Creation");
    EXPECT_EQ(dialog->logList->GetColumnCount(), 1u);
    EXPECT_TRUE(dialog->cancelButton->IsEnabled());
    EXPECT_FALSE(dialog->IsClosed());
}

// Each pass clears first so the previous pass's lines don't count. A task text is saved as a line
// but adds no row.
TEST_F(LogDialogTest, AddLogAndSetTaskTextSaveTheLineStampedOnlyWhenTimeStampsAreOn)
{
    for (bool stamps : {false, true}) {
        SCOPED_TRACE(stamps);
        dialog->Clear();
        SetTimeStamps(stamps);

        dialog->AddLog("Saving backup.");
        dialog->SetTaskText("Writing archive & manifest.");

        const Lines lines = dialog->GetLogLines();
        ASSERT_EQ(lines.size(), 2u);
        const Rows rows = dialog->VisibleRows();
        ASSERT_EQ(rows.size(), 1u) << "a task text adds no row";
        EXPECT_EQ(rows[0], lines.front()) << "the row is the saved line";
        EXPECT_EQ(dialog->taskText->GetLabelText(), "Writing archive & manifest.") << "shown unstamped";
        if (stamps) {
            EXPECT_TRUE(IsStamped(lines.front(), "Saving backup.")) << lines.front();
            EXPECT_TRUE(IsStamped(lines.back(), "Writing archive & manifest.")) << lines.back();
        } else {
            EXPECT_EQ(lines, (Lines{"Saving backup.", "Writing archive & manifest."}));
        }
    }
}

TEST_F(LogDialogTest, SetStatusTextChangesOnlyTheStatusLine)
{
    dialog->AddLog("one");
    dialog->SetStatusText("Completed: 3 , Remaining: 7");

    EXPECT_EQ(dialog->statusText->GetLabelText(), "Completed: 3 , Remaining: 7");
    EXPECT_EQ(dialog->VisibleRows(), Rows{"one"});
    EXPECT_EQ(dialog->GetLogLines(), Lines{"one"});
}

// Values are clamped to 0..range: with a range of 50, 80 shows 50 and -5 shows 0. ResetProgress
// zeroes the value after a pulse but keeps the range.
TEST_F(LogDialogTest, ProgressStaysInsideTheGaugesRange)
{
    dialog->SetProgressRange(50);
    const struct {
        int value;
        int shown;
    } cases[] = {{20, 20}, {50, 50}, {80, 50}, {-5, 0}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.value);
        dialog->SetProgressValue(each.value);
        EXPECT_EQ(dialog->gauge->GetValue(), each.shown);
    }
    dialog->PulseProgress();
    dialog->SetProgressValue(30);
    dialog->ResetProgress();
    EXPECT_EQ(dialog->gauge->GetValue(), 0);
    EXPECT_EQ(dialog->gauge->GetRange(), 50);
}

// Fills every part and disables Cancel, so Clear is seen to undo each change while keeping the
// range of 40.
TEST_F(LogDialogTest, ClearEmptiesEverythingKeepsTheRangeAndEnablesCancel)
{
    dialog->SetProgressRange(40);
    dialog->SetProgressValue(12);
    dialog->AddLog("line");
    dialog->SetTaskText("task");
    dialog->SetStatusText("status");
    dialog->DisableCancel();
    EXPECT_FALSE(dialog->cancelButton->IsEnabled());

    dialog->Clear();

    EXPECT_TRUE(dialog->VisibleRows().empty());
    EXPECT_TRUE(dialog->GetLogLines().empty());
    EXPECT_EQ(dialog->taskText->GetLabelText(), "");
    EXPECT_EQ(dialog->statusText->GetLabelText(), "");
    EXPECT_EQ(dialog->gauge->GetValue(), 0);
    EXPECT_EQ(dialog->gauge->GetRange(), 40);
    EXPECT_TRUE(dialog->cancelButton->IsEnabled());
}

// Every tenth line (i % 10 == 0) is a task text and the rest are rows. That gives 5000 saved
// lines, of which 4500 are rows.
TEST_F(LogDialogTest, LinesFromAWorkerAreSavedAtOnceAndShownInOrder)
{
    constexpr int kLines = 5000;
    Lines expected;
    for (int i = 0; i < kLines; ++i)
        expected.push_back(wxString::Format(i % 10 ? "row %d" : "task %d", i));

    Lines seenByWorker;
    // join runs no events, so the worker's view of the saved lines and the empty list below show
    // the two paths apart.
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i) {
            if (i % 10)
                dialog->AddLog(wxString::Format("row %d", i));
            else
                dialog->SetTaskText(wxString::Format("task %d", i));
        }
        seenByWorker = dialog->GetLogLines();
    });
    worker.join();
    EXPECT_EQ(seenByWorker, expected) << "saved at the call, before the GUI thread ran anything";
    EXPECT_TRUE(dialog->VisibleRows().empty()) << "controls are touched on the GUI thread only";

    Rows expectedRows;
    for (const wxString& line : expected) {
        if (line.StartsWith("row"))
            expectedRows.push_back(line);
    }
    ASSERT_TRUE(RunEventLoopUntil([&] { return dialog->VisibleRows().size() == expectedRows.size(); }));
    EXPECT_EQ(dialog->VisibleRows(), expectedRows);
    // The last i with i % 10 == 0 below 5000 is 4990, so the task shows "task 4990".
    EXPECT_EQ(dialog->taskText->GetLabelText(), wxString::Format("task %d", kLines - 10));
}

// A call made on the GUI thread applies the 100 queued worker rows before its own, so "gui" comes
// last without running the event loop.
TEST_F(LogDialogTest, ACallOnTheGuiThreadAppliesTheChangesStillWaitingFirst)
{
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            dialog->AddLog(wxString::Format("worker %d", i));
    }).join();

    dialog->AddLog("gui");
    Rows rows = dialog->VisibleRows();
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(rows.front(), "worker 0");
    EXPECT_EQ(rows.back(), "gui");

    // The next operation's Clear is not overtaken by the last operation's
    // rows still waiting.
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            dialog->AddLog(wxString::Format("late %d", i));
    }).join();
    // The 100 "late" rows are still queued. The drain below gives them their chance to run, which
    // must show nothing after the Clear.
    dialog->Clear();
    DrainEventLoop();
    EXPECT_TRUE(dialog->VisibleRows().empty());
    EXPECT_TRUE(dialog->GetLogLines().empty());
}

// Each file is a task text followed by a row, so the saved lines alternate between the two, 200000
// in all, with 100000 rows.
TEST_F(LogDialogTest, AHundredThousandRowsFromAWorkerAreAllShownWithTheirTextsAndTheLatestProgress)
{
    constexpr int kFiles = 100000;
    std::thread([&] {
        dialog->SetProgressRange(2 * kFiles);
        for (int i = 0; i < kFiles; ++i) {
            dialog->SetTaskText(wxString::Format("Compressing file %d", i));
            dialog->AddLog(wxString::Format("Adding file %d", i));
            dialog->SetStatusText(wxString::Format("Completed: %d , Remaining: %d", i + 1, kFiles - i - 1));
            dialog->SetProgressValue(i + kFiles / 2);
        }
    }).join();

    ASSERT_TRUE(RunEventLoopUntil([&] { return dialog->RowCount() == kFiles; }));
    const Lines lines = dialog->GetLogLines();
    ASSERT_EQ(lines.size(), size_t(2 * kFiles));
    Rows expectedRows;
    int i = 0;
    // Steps two lines per file: the task line, then the row line, which is kept as the expected
    // row.
    for (auto line = lines.begin(); line != lines.end(); ++i) {
        EXPECT_EQ(*line++, wxString::Format("Compressing file %d", i));
        EXPECT_EQ(*line, wxString::Format("Adding file %d", i));
        expectedRows.push_back(*line++);
    }
    EXPECT_EQ(dialog->VisibleRows(), expectedRows);
    EXPECT_EQ(dialog->taskText->GetLabelText(), wxString::Format("Compressing file %d", kFiles - 1));
    EXPECT_EQ(dialog->statusText->GetLabelText(), wxString::Format("Completed: %d , Remaining: 0", kFiles));
    EXPECT_EQ(dialog->gauge->GetRange(), 2 * kFiles);
    // The last value is 99999 + 50000 = 149999, inside the range of 200000 that was set first on
    // the same worker.
    EXPECT_EQ(dialog->gauge->GetValue(), kFiles - 1 + kFiles / 2) << "the position is kept inside the new range";
}

// However wide the window, and wherever the user scrolls, a long line (a
// folder and its reason) is shown whole: the column follows the list's
// width and widens to the widest row drawn.
TEST_F(LogDialogTest, EveryRowDrawnIsShownWholeAndTheColumnFollowsTheWindowsWidth)
{
    const wxString folder = "Parent backup: \"/tmp/quorvel-test-3f9a1c/work/Sources/Documents/letters/" +
                            wxString('x', 60) + "/_iInside_20260512_093000_Documents.zip\"";
    const wxString longer = "Skipped (no longer there): /tmp/quorvel-test-3f9a1c/" + wxString('w', 120);
    // The list cuts a text short that is wider than its column less this.
    constexpr int kCellTextMargin = 8;
    // A text fits when the column, less the margin, is at least as wide in pixels as the text.
    const auto shownWhole = [&](const wxString& text) {
        return dialog->logList->GetColumnWidth(0) - kCellTextMargin >= dialog->logList->GetTextExtent(text).x;
    };
    // The column fills at least the list's visible width.
    const auto followsTheList = [&] {
        return dialog->logList->GetColumnWidth(0) >= dialog->logList->GetClientSize().x;
    };

    dialog->SetSize(656, 369);
    dialog->ShowLog();
    dialog->AddLog("Backup started.");
    dialog->AddLog(folder);
    for (int i = 0; i < 300; ++i)
        dialog->AddLog(wxString::Format("Adding file %d", i));
    dialog->AddLog(longer);
    // The folder line is the second row and is drawn in the first page, so the column must widen
    // to it. The longer line is row 303, out of sight, so it must not widen the column yet.
    ASSERT_TRUE(RunEventLoopUntil([&] { return shownWhole(folder) && followsTheList(); }))
        << "a row drawn at once, column " << dialog->logList->GetColumnWidth(0);
    EXPECT_FALSE(shownWhole(longer)) << "a row not drawn yet costs nothing";

    // Scrolling the last row into view draws it, which is when the column has to grow to fit it.
    dialog->logList->EnsureVisible(dialog->logList->GetItemCount() - 1);
    ASSERT_TRUE(RunEventLoopUntil([&] { return shownWhole(longer); }))
        << "a row scrolled into view, column " << dialog->logList->GetColumnWidth(0);

    // Widening the window must widen the column with the list, which keeps the long line whole.
    dialog->SetSize(1270, 369);
    ASSERT_TRUE(RunEventLoopUntil([&] { return dialog->logList->GetClientSize().x > 1100 && followsTheList(); }))
        << "widened, column " << dialog->logList->GetColumnWidth(0) << " list "
        << dialog->logList->GetClientSize().x;
    EXPECT_TRUE(shownWhole(longer));

    // The next operation starts with a column as wide as the list.
    dialog->Clear();
    // After Clear and a narrower window, the column equals the list's width exactly. Its earlier,
    // wider size is forgotten.
    dialog->SetSize(656, 369);
    dialog->AddLog("Backup started.");
    EXPECT_TRUE(RunEventLoopUntil([&] {
        return dialog->logList->GetClientSize().x < 700 &&
               dialog->logList->GetColumnWidth(0) == dialog->logList->GetClientSize().x;
    })) << "column " << dialog->logList->GetColumnWidth(0) << " list " << dialog->logList->GetClientSize().x;
}

// Clear runs either after the worker joins or as the worker's last queued change. Either way, none
// of the 100 earlier iterations may reach the controls or the saved lines.
TEST_F(LogDialogTest, NothingOfTheLastOperationStillWaitingAppearsAfterAClear)
{
    const struct {
        const char* name;
        bool clearOnGuiThread;
    } cases[] = {{"Clear on the GUI thread", true}, {"Clear on the worker", false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        dialog->Clear();
        std::thread([&] {
            dialog->SetProgressRange(100);
            for (int i = 0; i < 100; ++i) {
                dialog->AddLog(wxString::Format("last operation %d", i));
                dialog->SetTaskText("last task");
                dialog->SetStatusText("last status");
                dialog->SetProgressValue(i);
            }
            if (!each.clearOnGuiThread)
                dialog->Clear();
        }).join();
        if (each.clearOnGuiThread)
            dialog->Clear();
        std::thread([&] { dialog->AddLog("next operation"); }).join();

        // Waits for the next operation's one row, then drains, so any stale change still queued
        // would have landed by the checks below.
        ASSERT_TRUE(RunEventLoopUntil([&] { return dialog->RowCount() == 1; }));
        DrainEventLoop();
        EXPECT_EQ(dialog->VisibleRows(), Rows{"next operation"});
        EXPECT_EQ(dialog->taskText->GetLabelText(), "");
        EXPECT_EQ(dialog->statusText->GetLabelText(), "");
        EXPECT_EQ(dialog->gauge->GetValue(), 0);
        EXPECT_EQ(dialog->GetLogLines(), Lines{"next operation"});
    }
}

// No and Cancel leave the window shown and nothing cancelled. Yes hands the dialog to the
// canceller, hides the window and marks it closed.
TEST_F(LogDialogTest, CancelAsksAndOnlyYesCancelsTheOperationAndHidesTheWindow)
{
    const struct {
        int answer;
        bool cancels;
    } cases[] = {{wxID_NO, false}, {wxID_CANCEL, false}, {wxID_YES, true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.answer);
        cancelled.clear();
        dialog->ShowLog();
        // wxTEST_DIALOG fails the test unless pressing Cancel shows exactly the expected question.
        wxTEST_DIALOG(dialog->Press(dialog->cancelButton), ExpectCancelQuestion(each.answer));
        EXPECT_EQ(cancelled, each.cancels ? std::vector<LogWindow*>{dialog} : std::vector<LogWindow*>{});
        EXPECT_EQ(dialog->IsShown(), !each.cancels);
        EXPECT_EQ(dialog->IsClosed(), each.cancels);
    }
}

TEST_F(LogDialogTest, CloseAndTheCloseBoxOnlyHideTheWindowUntilItIsShownAgain)
{
    // The Close button, and Close(), which takes the same route as the title bar's close box.
    const std::function<void()> closers[] = {
        [&] { dialog->Press(dialog->closeButton); },
        [&] { dialog->Close(); },
    };
    dialog->AddLog("kept");
    for (const auto& close : closers) {
        dialog->ShowLog();
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_FALSE(dialog->IsClosed());

        close();
        // Drained in case hiding happens in a queued event rather than during the call.
        DrainEventLoop();

        EXPECT_FALSE(dialog->IsShown());
        EXPECT_TRUE(dialog->IsClosed());
        EXPECT_TRUE(cancelled.empty()) << "the operation goes on";
    }
    dialog->ShowLog();
    EXPECT_TRUE(dialog->IsShown());
    // Rows written before the closes are still there when the window is shown again.
    EXPECT_EQ(dialog->VisibleRows(), Rows{"kept"});
}

TEST_F(LogDialogTest, ChangesStillWaitingForADestroyedWindowAreDropped)
{
    // Changes a worker queued before the window went, then a marker behind
    // them that tells whether they have run.
    std::atomic<bool> queuedChangesRan{false};
    // The marker is posted after the worker's changes, so once it has run, the changes queued
    // ahead of it have run as well.
    auto queueChanges = [&] {
        queuedChangesRan = false;
        std::thread([&] {
            for (int i = 0; i < 100; ++i) {
                dialog->AddLog("late");
                dialog->SetProgressValue(i);
            }
            dialog->ShowLog();
            PostToGuiThread([&] { queuedChangesRan = true; });
        }).join();
    };

    // DestroyWindow: the toolkit deletes the window later, at idle time;
    // changes that run before that leave the dying window alone.
    bool deleted = false;
    dialog->deleted = &deleted;
    queueChanges();
    dialog->DestroyWindow();
    // The assertions below require this call on the GUI thread to run the queued changes and the
    // marker without idle processing. That leaves the window pending deletion while they run.
    RunOnGuiThread(nullptr);
    ASSERT_TRUE(queuedChangesRan);
    ASSERT_FALSE(deleted);
    // The changes ran but left the dying window with no rows and hidden, even after the queued
    // ShowLog.
    EXPECT_TRUE(dialog->VisibleRows().empty());
    EXPECT_FALSE(dialog->IsShown());
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(deleted);
    // Cleared so TearDown does not touch the deleted window.
    dialog = nullptr;

    // The toolkit's own Destroy (as when a parent window goes): the window
    // is deleted before the changes run, which must then find it gone.
    deleted = false;
    dialog = new TestLogDialog(nullptr, "Nightly: Nightly Creation");
    dialog->deleted = &deleted;
    queueChanges();
    // Destroy deletes the window at the next idle time, before the queued changes run.
    // FailOnAssert would report any assertion they raise against it.
    dialog->Destroy();
    dialog = nullptr;
    wxTheApp->ProcessIdle();
    ASSERT_TRUE(deleted);
    ASSERT_FALSE(queuedChangesRan) << "the window was to be deleted before the changes ran";
    DrainEventLoop();
    EXPECT_TRUE(queuedChangesRan);
}

TEST_F(LogDialogTest, TheGuiWindowFactoryMakesHiddenLogDialogsAndNotificationsWindows)
{
    GuiWindowFactory factory;
    LogWindow* made = factory.CreateLogWindow(nullptr, "Weekly: Weekly Restore");
    auto* window = dynamic_cast<LogDialog*>(made);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Weekly: Weekly Restore");
    EXPECT_FALSE(window->IsShown());
    // Both windows are destroyed so the test leaves none behind.
    made->DestroyWindow();

    NotificationQueue queue;
    NotificationsWindow* notifications = factory.CreateNotificationsWindow(nullptr, queue);
    auto* notificationsWindow = dynamic_cast<NotificationsDialog*>(notifications);
    ASSERT_NE(notificationsWindow, nullptr);
    EXPECT_FALSE(notificationsWindow->IsShown());
    notifications->DestroyWindow();
}

// The Logger driving real log windows.
class LoggerWithLogDialogsTest : public LogDialogTest {
protected:
    // The test factory and the InterfaceManager are in place before any log window is opened
    // through the Logger.
    void SetUp() override
    {
        LogDialogTest::SetUp();
        factoryInstalled = Installed<WindowFactory>(factory);
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        logger = Manager::Instance()->GetLogger();
        job.SetTitle("Nightly");
    }

    // RemoveInterfaceManager hands back the manager, which is deleted here, including the one a
    // test adds itself.
    void TearDown() override
    {
        DrainEventLoop();
        delete Manager::Instance()->RemoveInterfaceManager();
        factoryInstalled.Uninstall();
        LogDialogTest::TearDown();
    }

    // Opens the job's window from a worker, as an operation does.
    TestLogDialog* OpenFromWorker(const wxString& title)
    {
        std::atomic<LogWindow*> opened{nullptr};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            opened = logger->OpenLogDialog(&job, title, true);
            done = true;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return done.load(); }));
        worker.join();
        return dynamic_cast<TestLogDialog*>(opened.load());
    }

    TestWindowFactory factory;
    Installed<WindowFactory> factoryInstalled;
    Logger* logger = nullptr;
    Job job;
};

TEST_F(LoggerWithLogDialogsTest, AWorkerOpensARealWindowMadeOnTheGuiThread)
{
    TestLogDialog* window = OpenFromWorker("Nightly: Nightly Creation");
    ASSERT_NE(window, nullptr);
    DrainEventLoop();
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Nightly: Nightly Creation");
    // A second open from the GUI thread returns the same window and gives it the new title.
    EXPECT_EQ(logger->OpenLogDialog(&job, "Nightly: Nightly Restore", false), window) << "reused";
    EXPECT_EQ(window->GetTitle(), "Nightly: Nightly Restore");
}

TEST_F(LoggerWithLogDialogsTest, LinesThroughTheLoggerAndStraightToTheWindowKeepOneOrder)
{
    TestLogDialog* window = OpenFromWorker("Nightly: Nightly Creation");
    ASSERT_NE(window, nullptr);

    constexpr int kLines = 2000;
    std::atomic<int> lastLineMissing{0};
    // Odd lines go straight to the window and even lines through the Logger. After its loop, each
    // writer checks that its own last line is already saved, with no event loop run.
    auto writer = [&](const char* name) {
        wxString line;
        for (int i = 0; i < kLines; ++i) {
            line = wxString::Format("%s %d", name, i);
            if (i % 2)
                window->AddLog(line);
            else
                logger->Log(line, &job);
        }
        const Lines lines = logger->GetLogLines(&job);
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            ++lastLineMissing;
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();
    EXPECT_EQ(lastLineMissing.load(), 0);

    const Lines lines = logger->GetLogLines(&job);
    ASSERT_EQ(lines.size(), size_t(2 * kLines));
    for (const char* name : {"first", "second"}) {
        int next = 0;
        // Each writer's lines must keep their own order, whatever the interleaving with the other
        // writer.
        for (const wxString& line : lines) {
            if (line.BeforeFirst(' ') == name) {
                EXPECT_EQ(line, wxString::Format("%s %d", name, next++));
            }
        }
        EXPECT_EQ(next, kLines);
    }
    ASSERT_TRUE(RunEventLoopUntil([&] { return window->RowCount() == lines.size(); }));
    EXPECT_EQ(window->VisibleRows(), AsRows(lines)) << "rows in the same order as the saved lines";
}

// 200 rows are still queued when the window is reopened on the GUI thread. After draining, only
// the line written after the reopen may show or be saved.
TEST_F(LoggerWithLogDialogsTest, ReopeningOnTheGuiThreadStartsEmptyDespiteRowsStillWaiting)
{
    TestLogDialog* window = OpenFromWorker("Nightly: Nightly Creation");
    ASSERT_NE(window, nullptr);
    std::thread([&] {
        for (int i = 0; i < 200; ++i)
            logger->Log(wxString::Format("first operation %d", i), &job);
    }).join();

    EXPECT_EQ(logger->OpenLogDialog(&job, "Nightly: Nightly Restore", false), window);
    logger->Log("second operation", &job);
    DrainEventLoop();

    EXPECT_EQ(window->VisibleRows(), Rows{"second operation"});
    EXPECT_EQ(logger->GetLogLines(&job), Lines{"second operation"});
}

// Once the InterfaceManager is deleted and idle time has deleted its windows, Logger calls from a
// worker change nothing and save no line.
TEST_F(LoggerWithLogDialogsTest, CallsAfterTheInterfaceManagerIsGoneDoNothing)
{
    ASSERT_NE(OpenFromWorker("Nightly: Nightly Creation"), nullptr);
    logger->Log("before", &job);

    delete Manager::Instance()->RemoveInterfaceManager();
    wxTheApp->ProcessIdle();  // the windows are really gone now

    std::thread([&] {
        logger->Log("after", &job);
        logger->SetTaskText("after", &job);
        logger->SetProgressValue(3, &job);
        logger->ShowLogDialog(&job);
        EXPECT_TRUE(logger->GetLogLines(&job).empty());
    }).join();
    DrainEventLoop();
    EXPECT_TRUE(logger->GetLogLines(&job).empty());

    // A new InterfaceManager gets a new window, never the destroyed one.
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    TestLogDialog* fresh = OpenFromWorker("Nightly again");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTitle(), "Nightly again");
    EXPECT_TRUE(logger->GetLogLines(&job).empty());
}
