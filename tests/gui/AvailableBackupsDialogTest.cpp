/*
 * Tests the dialog that lists one day's backups from a catalogue: which rows it shows and in what
 * order, what Restore, Cancel, Escape, the close box and Return give back, the labels in snapshot
 * mode, its minimum size and its layout. TestList exposes the generated base class's widgets and
 * columns so that tests can press buttons and read rows directly. The fixture's catalogue holds
 * five backups spread over several days and not in time order, so the expected rows check both the
 * filtering by day and the sorting.
 */
#include "DialogTesting.h"

#include <functional>
#include <vector>

#include "DialogLayout.h"
#include "DisplayKeyboard.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "support/EventLoop.h"

using quorvel::test::Press;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::RunModal;

namespace {

// The wxDateTime constructor takes day, month, year in that order. Noon is the default time, so a
// day given without a time falls well inside that day.
wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return wxDateTime(day, month, year, hour, minute, second);
}

using Row = std::vector<wxString>;

// The using declarations lift the protected base-class members to public, so tests can reach the
// list, the buttons, the hint and the columns without any accessors in the dialog.
class TestList : public AvailableBackupsDialog {
public:
    using AvailableBackupsDialog::AvailableBackupsDialog;
    using AvailableBackupsDialogBase::m_backupsList;
    using AvailableBackupsDialogBase::m_cancelButton;
    using AvailableBackupsDialogBase::m_fileColumn;
    using AvailableBackupsDialogBase::m_hintText;
    using AvailableBackupsDialogBase::m_restoreButton;
    using AvailableBackupsDialogBase::m_timeColumn;
    using AvailableBackupsDialogBase::m_typeColumn;

    // UpdateWindowUI first sends update-UI events to the dialog and every child. Any handler that
    // enables Restore has therefore run before the state is read, without waiting for idle time.
    bool IsRestoreEnabled()
    {
        UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_restoreButton->IsEnabled();
    }

    // Reads the three text columns of every row in display order, which the expectations show to
    // be type, creation time and file.
    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        for (int row = 0; row < m_backupsList->GetItemCount(); ++row)
            rows.push_back({m_backupsList->GetTextValue(row, 0), m_backupsList->GetTextValue(row, 1),
                            m_backupsList->GetTextValue(row, 2)});
        return rows;
    }
};

class AvailableBackupsDialogTest : public quorvel::test::DialogTest {
protected:
    // Two backups fall on 1 May, with 17:30:05 listed before 09:00. Single backups fall on 2 May
    // and 1 June, and the 2015 entry comes last. This order lets the cases tell filtering and
    // sorting apart.
    const BackupCatalogue backups = {
        {At(2016, wxDateTime::May, 1, 17, 30, 5), {"/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip", "Incremental"}},
        {At(2016, wxDateTime::May, 1, 9, 0, 0), {"/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"}},
        {At(2016, wxDateTime::May, 2, 9, 0, 0), {"/dest/Quorvel/Docs/_fDocs_2016-05-02-09-00-00.zip", "Full"}},
        {At(2016, wxDateTime::Jun, 1, 9, 0, 0), {"/dest/Quorvel/Docs/_fDocs_2016-06-01-09-00-00.zip", "Full"}},
        {At(2015, wxDateTime::May, 1, 9, 0, 0), {"/dest/Quorvel/Docs/_fDocs_2015-05-01-09-00-00.zip", "Full"}},
    };
};

// Tests that type on the display's keyboard.
class AvailableBackupsDialogKeyboard : public AvailableBackupsDialogTest {};

}  // namespace

// Midnight of 1 May gives only that day's two backups, with 09:00 before 17:30:05. 23:59:59 on 1
// June still finds that day's 09:00 backup, so the time part of the chosen day plays no part. 3
// May holds none and gives an empty list.
TEST_F(AvailableBackupsDialogTest, ListsTheBackupsOfTheChosenDayInCreationOrder)
{
    const struct {
        wxDateTime day;
        std::vector<Row> rows;
    } cases[] = {
        {At(2016, wxDateTime::May, 1, 0, 0, 0),
         {{"Full", "2016-05-01-09:00:00", "/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip"},
          {"Incremental", "2016-05-01-17:30:05", "/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip"}}},
        {At(2016, wxDateTime::Jun, 1, 23, 59, 59),
         {{"Full", "2016-06-01-09:00:00", "/dest/Quorvel/Docs/_fDocs_2016-06-01-09-00-00.zip"}}},
        {At(2016, wxDateTime::May, 3), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.FormatISOCombined());
        // Arguments: no parent, the catalogue, the chosen day, and false for backups rather than
        // snapshots.
        TestList list(nullptr, &backups, c.day, false);
        EXPECT_EQ(list.Rows(), c.rows);
    }
}

TEST_F(AvailableBackupsDialogTest, RestoreGivesTheSelectedRowsFileAndKind)
{
    TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), false);
    // The lambda's steps are played while the dialog runs modally; the code it ends with is the
    // result.
    const int result = RunModal(list, [&] {
        // GTK selects the first row when the list takes the focus.
        list.m_backupsList->UnselectAll();
        EXPECT_FALSE(list.IsRestoreEnabled());
        // With no row selected, Restore is disabled. Pressing it anyway must leave the dialog open
        // and the file empty.
        Press(list.m_restoreButton);  // nothing selected: nothing happens
        EXPECT_TRUE(list.IsModal());
        EXPECT_TRUE(list.GetBackupFile().empty());

        // Row 1 on 1 May is the 17:30:05 incremental, because the rows are sorted by creation
        // time.
        list.m_backupsList->SelectRow(1);
        EXPECT_TRUE(list.IsRestoreEnabled());
        Press(list.m_restoreButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(list.GetBackupFile(), "/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip");
    EXPECT_EQ(list.GetBackupType(), "Incremental");
}

TEST_F(AvailableBackupsDialogTest, CancelEscapeAndTheCloseBoxGiveNothingEnterDoesNotEndIt)
{
    // Each way must end the dialog with wxID_CANCEL and no file or type, even with row 0 selected.
    // The fourth way checks that Return, sent as a char-hook event, leaves the dialog open, and
    // then cancels.
    const std::function<void(TestList&)> ways[] = {
        [](TestList& list) { Press(list.m_cancelButton); },
        [](TestList& list) { list.Close(); },
        [](TestList& list) { quorvel::test::PressEscape(list.m_backupsList); },
        [](TestList& list) {
            wxKeyEvent event(wxEVT_CHAR_HOOK);
            event.m_keyCode = WXK_RETURN;
            event.SetEventObject(&list);
            list.ProcessWindowEvent(event);
            EXPECT_TRUE(list.IsModal());
            Press(list.m_cancelButton);
        },
    };
    // Each way gets a fresh dialog, so that one way's state cannot carry into the next.
    for (const auto& way : ways) {
        TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), false);
        const int result = RunModal(list, [&] {
            list.m_backupsList->SelectRow(0);
            way(list);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_TRUE(list.GetBackupFile().empty());
        EXPECT_TRUE(list.GetBackupType().empty());
    }
}

// The list has the keyboard as the dialog opens: the arrow keys choose a
// row, and Return on it restores it as Restore does.
TEST_F(AvailableBackupsDialogKeyboard, ReturnOnTheSelectedRowRestoresIt)
{
    // Return must restore in both modes.
    for (const bool snapshots : {false, true}) {
        SCOPED_TRACE(snapshots ? "snapshots" : "backups");
        TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), snapshots);
        quorvel::test::DisplayKeyboard keyboard;
        const int result = RunModal(list, [&] {
            // Keys go to the focused window, so the test waits until the dialog is active and the
            // list has the focus. A failing ASSERT here leaves only the lambda.
            ASSERT_TRUE(RunEventLoopUntil(
                [&] { return list.IsActive() && wxWindow::FindFocus() == list.m_backupsList; }));
            // Home and then Down reach row 1, whichever row the toolkit selected on focus.
            keyboard.Type(WXK_HOME);
            keyboard.Type(WXK_DOWN);
            EXPECT_EQ(list.m_backupsList->GetSelectedRow(), 1);
            keyboard.TypeClosing(WXK_RETURN);
            // The dialog closes from the event loop after Return, so the test waits for it to stop
            // being modal.
            EXPECT_TRUE(RunEventLoopUntil([&] { return !list.IsModal(); })) << "Return left it open";
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(list.GetBackupFile(), "/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip");
        EXPECT_EQ(list.GetBackupType(), "Incremental");
    }
}

// Snapshot mode changes the title, the hint and the type column's header. The time and file
// headers stay the same.
TEST_F(AvailableBackupsDialogTest, SnapshotChoicesSpeakOfSnapshots)
{
    const struct {
        bool snapshots;
        wxString title;
        wxString hint;
        wxString typeHeader;
    } cases[] = {
        {false, "Select any available backup to restore:", "The following backups are available:", "Backup Type"},
        {true, "Select any snapshots to restore:", "The following snapshots are available:", "Snapshot Type"},
    };
    for (const auto& c : cases) {
        TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), c.snapshots);
        EXPECT_EQ(list.GetTitle(), c.title);
        EXPECT_EQ(list.m_hintText->GetLabel(), c.hint);
        EXPECT_EQ(list.m_typeColumn->GetTitle(), c.typeHeader);
        EXPECT_EQ(list.m_timeColumn->GetTitle(), "Creation Time");
        EXPECT_EQ(list.m_fileColumn->GetTitle(), "Backup File");
        // The type and time columns are centred. The file column is neither centred nor
        // right-aligned.
        EXPECT_TRUE(list.m_typeColumn->GetAlignment() & wxALIGN_CENTER_HORIZONTAL);
        EXPECT_TRUE(list.m_timeColumn->GetAlignment() & wxALIGN_CENTER_HORIZONTAL);
        EXPECT_FALSE(list.m_fileColumn->GetAlignment() & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT));
        EXPECT_EQ(list.Rows().size(), 2u);
        // The dialog is built without a parent and must keep none.
        EXPECT_EQ(list.GetParent(), nullptr);
    }
}

// Once the dialog is shown, asking for 400x150 leaves it at least 715x238. A larger size of
// 900x400 is taken exactly.
TEST_F(AvailableBackupsDialogTest, CanGrowButNotShrinkBelowItsFirstSize)
{
    TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), false);
    list.Show();
    wxYield();
    // wxYield runs the pending events of the show first, so the size asked for is checked against
    // the laid-out dialog.
    list.SetSize(400, 150);
    EXPECT_GE(list.GetSize().GetWidth(), 715);
    EXPECT_GE(list.GetSize().GetHeight(), 238);
    // Growing the dialog is not limited.
    list.SetSize(900, 400);
    EXPECT_EQ(list.GetSize(), wxSize(900, 400));
}

// Both modes are laid out with their own texts, and each dialog is hidden before the next is
// checked.
TEST_F(AvailableBackupsDialogTest, ShownNothingIsClippedOrOverlapping)
{
    for (bool snapshots : {false, true}) {
        TestList list(nullptr, &backups, At(2016, wxDateTime::May, 1), snapshots);
        list.Show();
        wxYield();
        quorvel::test::ExpectNothingClippedOrOverlapping(list);
        list.Hide();
    }
}
