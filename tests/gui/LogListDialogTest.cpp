/*
 * Tests the window that lists a job's past operations: filling rows from the index file in the
 * job's log folder, its size and place on screen, cleanup of old logs, deleting and opening the
 * selected log, and the keyboard context menu. The fixture points the logs setting at the test
 * root and writes the index and log files before each dialog is built. TestLogList exposes the
 * list and OK button, and drives selection, menu commands and row activation through events rather
 * than through the screen. Confirmations are answered by ExpectDeleteQuestion inside
 * wxTEST_DIALOG.
 */
#include "DialogTesting.h"

#include <wx/display.h>
#include <wx/frame.h>

#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "DisplayKeyboard.h"
#include "QuestionExpectations.h"
#include "RecordedMenus.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/dialogs/LogListDialog.h"
#include "support/EventLoop.h"
#include "support/RecordingSystemActions.h"

using quorvel::test::ExpectMessage;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

class TestLogList : public quorvel::test::MenusRecorded<LogListDialog> {
public:
    using MenusRecorded::MenusRecorded;
    using LogListDialogBase::m_logsList;
    using LogListDialogBase::m_okButton;

    // Reads column 4, the "Log File" column, of every row in display order, so tests compare the
    // listed paths as one vector.
    std::vector<wxString> Files() const
    {
        std::vector<wxString> files;
        for (int row = 0; row < m_logsList->GetItemCount(); ++row)
            files.push_back(m_logsList->GetTextValue(row, 4));
        return files;
    }

    // Clears the selection first, so only the given row ends up selected and -1 leaves none.
    void Select(int row)
    {
        m_logsList->UnselectAll();
        if (row >= 0)
            m_logsList->SelectRow(row);
    }

    // Sends the menu command through the dialog's own event handling, as choosing a context menu
    // item would, without showing any menu.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }

    // Raises the activation event that a double click or Enter gives a row, on the list itself, so
    // the dialog's activation handler runs.
    void Activate(int row)
    {
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, m_logsList, m_logsList->RowToItem(row));
        m_logsList->ProcessWindowEvent(event);
    }
};

// The confirmation of a deletion, answered with `answer`.
class ExpectDeleteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectDeleteQuestion> {
public:
    explicit ExpectDeleteQuestion(int answer) : answer(answer) {}

protected:
    // Checks the question's wording and title, then returns the stored answer as the dialog's
    // result.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), "Do you want to delete the log file?\n\tThis cannot be undone.");
        EXPECT_EQ(dialog->GetTitle(), "Confirm Selection:");
        return answer;
    }

private:
    int answer;
};

class LogListDialogTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // With the job titled "Docs", the dialog reads its logs from Root() + "Logs/Docs/", the
        // folder the tests write into.
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
        folder = PathOf("Logs/Docs/");
        job.SetTitle("Docs");
    }

    // Writes the index with one entry per log file and makes each file.
    void MakeLogs(const std::vector<wxString>& names)
    {
        // Each name gets a file holding one line and a Log element with fixed Began, Execution,
        // Duration and Status plus the file's full path; the index is written only after every
        // file exists.
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RecentLogs><Logs>";
        for (const wxString& name : names) {
            WriteBytes(folder + name, "a line\r\n");
            text += "<Log Began=\"2016-05-01-13:45:00\" Execution=\"Full Backup Creation\" Duration=\"00:00:03\" "
                    "Status=\"Completed Successfully\" File=\"" +
                    std::string((folder + name).utf8_str()) + "\"/>";
        }
        WriteBytes(folder + "recent.qvr", text + "</Logs></RecentLogs>\n");
    }

    Job job;
    wxString folder;
};

}  // namespace

TEST_F(LogListDialogTest, ShowsTheJobsPastOperationsInAWindowOfItsOwn)
{
    MakeLogs({"a.txt", "b.txt"});
    wxFrame parent(nullptr, wxID_ANY, "main");
    auto* list = new TestLogList(&parent, job);
    list->Show();

    // Though built with a frame as parent, the window ends up with none, so it stands on its own
    // beside the main window.
    EXPECT_EQ(list->GetTitle(), "Logs: \"Docs\"");
    EXPECT_EQ(list->GetParent(), nullptr);
    EXPECT_FALSE(list->GetIcons().IsEmpty()) << "it has the program's icon";
    EXPECT_GE(list->GetSize().GetWidth(), 1120);
    const char* headers[] = {"Began", "Execution", "Duration", "Status", "Log File"};
    ASSERT_EQ(list->m_logsList->GetColumnCount(), 5u);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(list->m_logsList->GetColumn(i)->GetTitle(), headers[i]);
    EXPECT_EQ(list->Files(), (std::vector<wxString>{folder + "a.txt", folder + "b.txt"}));
    // The stored 24-hour time 13:45:00 is shown on a 12-hour clock as 01:45:00PM.
    EXPECT_EQ(list->m_logsList->GetTextValue(0, 0), "2016-05-01 - 01:45:00PM");
    EXPECT_EQ(list->m_logsList->GetTextValue(0, 3), "Completed Successfully");

    quorvel::test::Press(list->m_okButton);
    // Pressing OK does not delete the window at once; it is scheduled for destruction by the
    // application.
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(list));
}

TEST_F(LogListDialogTest, TheWindowIsCentredOnTheScreenAtTheSizeItIsShownAt)
{
    auto* list = new TestLogList(nullptr, job);
    list->Show();
    const wxRect screen = wxDisplay(list).GetClientArea();
    const wxRect window = list->GetRect();
    ASSERT_LE(window.GetWidth(), screen.GetWidth()) << "the display is too small for this test";

    EXPECT_TRUE(screen.Contains(window)) << "nothing beyond the screen's edges";
    // Equal margins on the left and right, and below on top and bottom, within one pixel of
    // rounding, mean the window is centred.
    EXPECT_NEAR(window.GetLeft() - screen.GetLeft(), screen.GetRight() - window.GetRight(), 1);
    EXPECT_NEAR(window.GetTop() - screen.GetTop(), screen.GetBottom() - window.GetBottom(), 1);
    list->Destroy();
}

TEST_F(LogListDialogTest, FillingTheListCleansUpOldLogsAsTheSettingsSay)
{
    MakeLogs({"old.txt", "new.txt"});
    // Sets both access and modification time three days back, beyond the two-day limit set below;
    // new.txt keeps its current time and stays.
    const struct timespec old[2] = {{time(nullptr) - 3 * 86400, 0}, {time(nullptr) - 3 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "old.txt").utf8_str().data(), old, 0), 0);
    Manager::Instance()->GetConfigManager()->SetInt("DeleteLogsOlderThan", 2);

    // Building the dialog, without showing it, already fills the list and runs the cleanup.
    auto* list = new TestLogList(nullptr, job);

    EXPECT_EQ(list->Files(), std::vector<wxString>{folder + "new.txt"});
    EXPECT_FALSE(wxFileExists(folder + "old.txt"));
    // The cleanup removes the old entry from the index as well, unlike a deletion by the user.
    EXPECT_EQ(ReadBytes(folder + "recent.qvr").find("old.txt"), std::string::npos);
    list->Destroy();
}

TEST_F(LogListDialogTest, DeletesTheSelectedLogOnlyWhenTheAnswerIsYes)
{
    MakeLogs({"a.txt", "b.txt"});
    auto* list = new TestLogList(nullptr, job);
    list->Show();

    // Without a selection nothing is asked.
    list->Select(-1);
    // Called outside wxTEST_DIALOG, since no question is expected without a selection.
    list->Command(LogListDialog::ID_DELETE_LOG);
    // Both a No and a Cancel answer leave the file on disk and its row in the list.
    for (int answer : {wxID_NO, wxID_CANCEL}) {
        list->Select(1);
        wxTEST_DIALOG(list->Command(LogListDialog::ID_DELETE_LOG), ExpectDeleteQuestion(answer));
        EXPECT_TRUE(wxFileExists(folder + "b.txt"));
        EXPECT_EQ(list->Files().size(), 2u);
    }

    list->Select(1);
    wxTEST_DIALOG(list->Command(LogListDialog::ID_DELETE_LOG), ExpectDeleteQuestion(wxID_YES));
    EXPECT_FALSE(wxFileExists(folder + "b.txt"));
    EXPECT_EQ(list->Files(), std::vector<wxString>{folder + "a.txt"});
    // The index keeps the entry; it simply gets no row any more.
    EXPECT_NE(ReadBytes(folder + "recent.qvr").find("b.txt"), std::string::npos);
    list->Destroy();
}

TEST_F(LogListDialogTest, AFailedDeletionIsReported)
{
    MakeLogs({"a.txt"});
    auto* list = new TestLogList(nullptr, job);
    list->Show();
    list->Select(0);
    // The log was swapped for a link to another file since it was listed.
    const wxString other = WriteFile("other.txt", "keep");
    ASSERT_TRUE(wxRemoveFile(folder + "a.txt"));
    // The listed path is now a link, so deleting it must fail with a message and touch neither the
    // link nor the file it points to.
    ASSERT_EQ(::symlink(other.utf8_str().data(), (folder + "a.txt").utf8_str().data()), 0);

    ASSERT_EQ(list->Files().size(), 1u);
    wxTEST_DIALOG(list->Command(LogListDialog::ID_DELETE_LOG), ExpectDeleteQuestion(wxID_YES),
                  ExpectMessage(wxString::Format("Could not delete the log file \"%s\".", folder + "a.txt")));
    EXPECT_EQ(ReadBytes(other), "keep");
    struct stat link {};
    EXPECT_EQ(::lstat((folder + "a.txt").utf8_str().data(), &link), 0);
    list->Destroy();
}

TEST_F(LogListDialogTest, OpensTheSelectedLogWithTheDesktopsOpener)
{
    // Installing the recording actions makes opens get recorded instead of reaching the desktop.
    quorvel::test::RecordingSystemActions actions;
    Installed<SystemActions> installed(actions);
    MakeLogs({"a.txt", "b.txt"});
    auto* list = new TestLogList(nullptr, job);
    list->Show();

    list->Select(-1);
    list->Command(LogListDialog::ID_OPEN_LOG);
    EXPECT_TRUE(actions.Calls().empty()) << "nothing selected";
    list->Select(1);
    list->Command(LogListDialog::ID_OPEN_LOG);
    list->Select(0);
    // Activating row 0 opens a.txt, the second recorded call.
    list->Activate(0);
    // A log swapped for a link since it was listed is not opened.
    const wxString other = WriteFile("other.txt", "keep");
    ASSERT_TRUE(wxRemoveFile(folder + "a.txt"));
    ASSERT_EQ(::symlink(other.utf8_str().data(), (folder + "a.txt").utf8_str().data()), 0);
    // This third request meets the link and adds no call, so exactly two are expected.
    list->Command(LogListDialog::ID_OPEN_LOG);

    const auto calls = actions.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].what, "Open");
    EXPECT_EQ(calls[0].arguments, std::vector<wxString>{folder + "b.txt"});
    EXPECT_EQ(calls[1].arguments, std::vector<wxString>{folder + "a.txt"});
    list->Destroy();
}

namespace {

// Tests that type on the display's keyboard.
class LogListDialogKeyboard : public LogListDialogTest {};

}  // namespace

// The Menu key and Shift+F10 offer the selected log's commands at its row;
// without a selected log, nothing, as a right click beside the rows.
TEST_F(LogListDialogKeyboard, TheMenuKeysOfferTheSelectedLogsCommandsAtItsRow)
{
    MakeLogs({"a.txt", "b.txt"});
    auto* list = new TestLogList(nullptr, job);
    list->Show();
    quorvel::test::DisplayKeyboard keyboard;
    quorvel::test::DisplayKeyboard::Activate(list);
    quorvel::test::Focus(list->m_logsList);
    const std::vector<wxString> commands = {"Open", "Delete"};

    // Home moves to the first row and Ctrl+Space then toggles it off, leaving no row selected.
    keyboard.Type(WXK_HOME);
    keyboard.Type(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_EQ(list->m_logsList->GetSelectedRow(), wxNOT_FOUND);
    keyboard.Type(WXK_MENU);
    EXPECT_TRUE(list->menus.empty());

    const struct {
        int selectKey;
        int selectModifiers;
        int key;
        int modifiers;
        int row;
    } presses[] = {{WXK_SPACE, wxMOD_CONTROL, WXK_MENU, wxMOD_NONE, 0}, {WXK_DOWN, wxMOD_NONE, WXK_F10, wxMOD_SHIFT, 1}};
    for (const auto& each : presses) {
        SCOPED_TRACE(each.key);
        list->menus.clear();
        keyboard.Type(each.selectKey, each.selectModifiers);
        ASSERT_EQ(list->m_logsList->GetSelectedRow(), each.row);
        keyboard.Type(each.key, each.modifiers);
        ASSERT_EQ(list->menus.size(), 1u);
        EXPECT_EQ(list->menus[0].items, commands);
        // The menu's position must fall inside the selected row's rectangle, worked out in the
        // dialog's coordinates.
        const wxRect row = quorvel::test::RowIn(*list, *list->m_logsList, each.row);
        EXPECT_TRUE(row.Contains(list->menus[0].at))
            << "at " << list->menus[0].at.x << "," << list->menus[0].at.y << ", the row at " << row.x << ","
            << row.y << " " << row.width << "x" << row.height;
    }
    list->Destroy();
    // Lets the pending destruction and other queued events run before the next test.
    quorvel::test::DrainEventLoop();
}
