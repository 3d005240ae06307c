/*
 * Tests the notifications window: listing the queue, clearing it only on Yes, exporting it to a
 * file, reporting a failed export, where the keyboard goes after an export, and how the list
 * follows the window's size. TestNotifications exposes the protected controls and replaces the
 * file chooser with `chosenFile`. Message boxes are answered through wx's testing hook by classes
 * that check their text. The keyboard tests instead use the real display, a real file chooser and
 * typed keys. Each test fills the logger's shared queue before building a window from it.
 */
#include "DialogTesting.h"

#include <wx/button.h>
#include <wx/frame.h>

#include <csignal>
#include <string>

#include <sys/resource.h>

#include "DisplayKeyboard.h"
#include "FileChooser.h"
#include "ForeignFocus.h"
#include "KeyboardAnswers.h"
#include "QuestionExpectations.h"
#include "WindowManagerDisplay.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "gui/ModalDialogActivation.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::ExpectMessage;
using quorvel::test::Press;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

// The separator written before and after the exported notifications; exporting an empty queue
// gives just two of these.
const std::string kLine = "---------------------------------------------------------------------\r\n";

// Exposes the base class's list and buttons, and answers the export file question from
// `chosenFile`.
class TestNotifications : public NotificationsDialog {
public:
    using NotificationsDialog::NotificationsDialog;
    using NotificationsDialogBase::m_clearButton;
    using NotificationsDialogBase::m_exportButton;
    using NotificationsDialogBase::m_notificationsList;

    // The file the user picks; empty: the user cancels.
    wxString chosenFile;

    // The texts of the list's rows, top to bottom.
    std::vector<wxString> Rows() const
    {
        std::vector<wxString> rows;
        for (int row = 0; row < m_notificationsList->GetItemCount(); ++row)
            rows.push_back(m_notificationsList->GetItemText(row));
        return rows;
    }

protected:
    // GTK's file chooser gives no path unless a user picks it.
    bool ChooseExportFile(wxString& path) override
    {
        // An empty `chosenFile` returns false, which the window treats as a cancelled choice.
        path = chosenFile;
        return !path.empty();
    }
};

class ExpectClearQuestion : public wxExpectModalBase<wxMessageDialog, ExpectClearQuestion> {
public:
    explicit ExpectClearQuestion(int answer) : answer(answer) {}

protected:
    // Checks the confirmation text, then presses the button given to the constructor.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), "Clear Notifications?");
        EXPECT_EQ(dialog->GetTitle(), "Confirm");
        return answer;
    }

private:
    int answer;
};

// The report of a failed export, naming the file.
class ExpectExportFailure : public wxExpectModalBase<wxMessageDialog, ExpectExportFailure> {
public:
    explicit ExpectExportFailure(const wxString& path) : path(path) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        // Only the start is fixed; the reason that follows it varies.
        EXPECT_TRUE(dialog->GetMessage().StartsWith("Could not export the notifications to \"" + path + "\": "))
            << dialog->GetMessage();
        EXPECT_EQ(dialog->GetTitle(), "Quorvel Notifications Export");
        return wxID_OK;
    }

private:
    wxString path;
};

class NotificationsDialogTest : public quorvel::test::DialogTest {
protected:
    // The logger's queue: the window reads it, and AddNotification appends to it.
    NotificationQueue& Queue() { return Manager::Instance()->GetLogger()->GetNotifications(); }
};

// The window with its own file dialog.
class ExportingNotifications : public NotificationsDialog {
public:
    using NotificationsDialog::NotificationsDialog;
    using NotificationsDialogBase::m_exportButton;
};

// Tests that type on the display's keyboard.
class NotificationsDialogKeyboard : public NotificationsDialogTest {
protected:
    void ExportAnsweringByKeyboard();
};

}  // namespace

TEST_F(NotificationsDialogTest, ListsTheQueueOldestFirstAndClearsItOnlyOnYes)
{
    Queue() = {"first", "second", "third"};
    wxFrame parent(nullptr, wxID_ANY, "main");
    auto* window = new TestNotifications(&parent, Queue());
    window->Show();
    EXPECT_EQ(window->GetTitle(), "Notifications");
    EXPECT_EQ(window->GetParent(), &parent);
    EXPECT_EQ(window->Rows(), (std::vector<wxString>{"first", "second", "third"}));

    // Filled once: a later notification is not listed.
    Manager::Instance()->GetLogger()->AddNotification("fourth", false);
    // The fourth notification reaches the queue but not the list, which was filled when the window
    // was built.
    EXPECT_EQ(window->Rows().size(), 3u);

    // Both No and Cancel leave the rows and the queue untouched; the queue holds 4 because of the
    // added notification.
    for (int answer : {wxID_NO, wxID_CANCEL}) {
        wxTEST_DIALOG(Press(window->m_clearButton), ExpectClearQuestion(answer));
        EXPECT_EQ(window->Rows().size(), 3u);
        EXPECT_EQ(Queue().size(), 4u);
    }
    wxTEST_DIALOG(Press(window->m_clearButton), ExpectClearQuestion(wxID_YES));
    // Yes clears the list and the queue together.
    EXPECT_TRUE(window->Rows().empty());
    EXPECT_TRUE(Queue().empty());
    window->Destroy();
}

TEST_F(NotificationsDialogTest, ExportAddsTheQueueAsUtf8LinesBetweenSeparators)
{
    // The accented character and the check mark check that the export is written as UTF-8.
    Queue() = {"Job: \"Fotos\" Full Backup Creation Completed Successfully. Time taken: 00:00:01.",
               wxString::FromUTF8("Sauvegarde terminée ✓")};
    auto* window = new TestNotifications(nullptr, Queue());
    const wxString path = PathOf("export.txt");

    window->chosenFile = path;
    wxTEST_DIALOG(Press(window->m_exportButton), ExpectMessage("Export Successful!", "Quorvel Notifications Export"));
    const std::string block = kLine +
                              "Job: \"Fotos\" Full Backup Creation Completed Successfully. Time taken: 00:00:01.\r\n" +
                              "Sauvegarde terminée ✓\r\n" + kLine;
    // Each notification is followed by CRLF, between two separators.
    EXPECT_EQ(ReadBytes(path), block);

    // The queue at the time of the export, not the rows.
    Queue().clear();
    const wxString second = PathOf("second.txt");
    window->chosenFile = second;
    wxTEST_DIALOG(Press(window->m_exportButton), ExpectMessage("Export Successful!", "Quorvel Notifications Export"));
    // The list still shows two rows, yet the file holds only the separators, so the export reads
    // the queue.
    EXPECT_EQ(ReadBytes(second), kLine + kLine);

    // Cancelled: nothing written, nothing said.
    window->chosenFile.clear();
    // No dialog is expected: a cancelled choice writes nothing and shows nothing.
    Press(window->m_exportButton);
    window->Destroy();
}

TEST_F(NotificationsDialogTest, AnExportThatCannotBeWrittenWholeIsReportedAndChangesNothing)
{
    // 4096 bytes, more than the 2000-byte limit set below.
    Queue() = {std::string(4096, 'x')};
    auto* window = new TestNotifications(nullptr, Queue());
    const wxString path = PathOf("export.txt");

    // The file may not grow beyond 2,000 bytes.
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit is lowered, and the hard limit is kept, so the old limit can be
    // restored.
    const struct rlimit small {2000, limit.rlim_max};
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    window->chosenFile = path;
    wxTEST_DIALOG(Press(window->m_exportButton), ExpectExportFailure(path));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);

    // The failed export must leave no partial file behind.
    EXPECT_FALSE(wxFileExists(path)) << "nothing half written";
    window->Destroy();
}

// The file chosen and the message that the export went well answered from
// the keyboard: the keyboard goes back to the notifications window, where
// Escape closes it.
void NotificationsDialogKeyboard::ExportAnsweringByKeyboard()
{
    Queue() = {"first"};
    auto* mainWindow = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    // The main window gets a control so that it can take focus away from the notifications window.
    new wxButton(mainWindow, wxID_ANY, "Main");
    mainWindow->Show();
    auto* window = new ExportingNotifications(mainWindow, Queue());
    window->ShowWindow();
    ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*window));

    // As the program has it for its whole run.
    const ModalDialogActivation activation;
    // The real file chooser is opened at the test's folder and accepted.
    const quorvel::test::ChoosersShownForReal saving([&](quorvel::test::FileChooser& chooser) {
        EXPECT_TRUE(chooser.Open(Root()));
        EXPECT_TRUE(chooser.Accept());
    });
    // Answers the box titled "Quorvel Notifications Export" by typing Return.
    const quorvel::test::KeyboardAnswers answers("Quorvel Notifications Export", {WXK_RETURN});
    Press(window->m_exportButton);
    EXPECT_EQ(saving.Shown(), 1);
    // Exactly one box was shown, and it took the keyboard.
    EXPECT_EQ(answers.TookTheKeyboard(), std::vector<bool>{true});

    // Focus must return to the notifications window, both in wx and on the display; the failure
    // message says whether the main window took it.
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil(
        [&] { return window->IsActive() && quorvel::test::HoldsTheDisplaysFocus(*window); }))
        << "the main window is " << (mainWindow->IsActive() ? "active" : "not active");
    quorvel::test::DisplayKeyboard keyboard;
    // Escape typed on the real keyboard must close the notifications window.
    keyboard.TypeClosing(WXK_ESCAPE);
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !window->IsShown(); }))
        << "Escape left the window open";
    window->Destroy();
    mainWindow->Destroy();
    quorvel::test::DrainEventLoop();
}

TEST_F(NotificationsDialogKeyboard, AfterTheExportsMessageTheKeyboardIsBackInTheWindow)
{
    ExportAnsweringByKeyboard();
}

TEST_F(NotificationsDialogKeyboard, UnderAWindowManagerAfterTheExportsMessageTheKeyboardIsBackInTheWindow)
{
    // Does its work only when RanUnderWindowManager returns false.
    if (quorvel::test::RanUnderWindowManager())
        return;
    ExportAnsweringByKeyboard();
}

TEST_F(NotificationsDialogTest, TheListAndItsColumnFollowTheWindowsSize)
{
    Queue() = {"one"};
    auto* window = new TestNotifications(nullptr, Queue());
    window->Show();
    // Lets the first layout happen before the width is measured.
    wxYield();
    const int before = window->m_notificationsList->GetSize().GetWidth();

    window->SetSize(wxSize(900, 500));
    // The size event makes the window lay out its list again at the new size.
    window->SendSizeEvent();
    wxYield();

    wxListCtrl* list = window->m_notificationsList;
    // The list grows by more than 200 pixels of the window's added width.
    EXPECT_GT(list->GetSize().GetWidth(), before + 200);
    EXPECT_GT(list->GetSize().GetHeight(), 369 - 100);
    // The single column fills the list's client width exactly.
    EXPECT_EQ(list->GetColumnWidth(0), list->GetClientSize().GetWidth());
    window->Destroy();
}

// A reason longer than the window is shown whole: the column is as wide as
// the longest notification, and the list scrolls sideways to it, instead of
// cutting it short; the column still fills a wider window.
TEST_F(NotificationsDialogTest, ALongNotificationIsShownWholeAndTheListScrollsToIt)
{
    const wxString longest = "Job: \"Photos\" Full Backup Creation Failed: the destination folder "
                             "/media/backups/external-drive-2016/Quorvel/Photos/ is missing, and the job's backups "
                             "fail until it is there again. Time taken: 00:00:01.";
    Queue() = {"short", longest, "Job: \"Docs\" Incremental Backup Creation Completed Successfully."};
    auto* window = new TestNotifications(nullptr, Queue());
    window->Show();
    wxYield();
    wxListCtrl* list = window->m_notificationsList;
    // Precondition: the longest text must be wider than the list, or the rest of the test proves
    // nothing.
    ASSERT_LT(list->GetClientSize().GetWidth(), list->GetTextExtent(longest).GetWidth()) << "the window is narrower";
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(longest).GetWidth());
    // A scroll range larger than the thumb means the list can scroll sideways.
    EXPECT_GT(list->GetScrollRange(wxHORIZONTAL), list->GetScrollThumb(wxHORIZONTAL)) << "the list scrolls sideways";

    // Makes the window 300 pixels wider than the longest text, so the column must stretch to fill
    // it rather than stay at the text's width.
    window->SetSize(wxSize(list->GetTextExtent(longest).GetWidth() + 300, 500));
    window->SendSizeEvent();
    wxYield();
    EXPECT_EQ(list->GetColumnWidth(0), list->GetClientSize().GetWidth());
    window->Destroy();
}
