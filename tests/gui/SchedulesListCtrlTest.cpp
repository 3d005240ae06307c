/*
 * Checks a job's schedules list control: three columns (enabled box, title, description), at most
 * one row ticked, a question before each deletion, and edits and deletions handed to its owner.
 * The fixture builds a job with three schedules, only "Nightly" enabled, appends one row per
 * schedule in the same order and shows the list in a dialog, so row i and schedule i stay paired.
 * The first tests reach the control through events and menu commands they build and process
 * themselves. The keyboard fixture adds real key presses and mouse actions on the display, and it
 * waits on the event loop before checking what they caused.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/dialog.h>
#include <wx/eventfilter.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "gui/DialogTesting.h"
#include "gui/DisplayKeyboard.h"
#include "gui/RecordedMenus.h"
#include "gui/editors/SchedulesListCtrl.h"
#include "jobs/Job.h"
#include "support/EventLoop.h"

using quorvel::test::RowIn;
using quorvel::test::RunEventLoopUntil;

namespace {

using RecordingList = quorvel::test::MenusRecorded<SchedulesListCtrl>;

// Stands in for the list's owner. It remembers each edit request by the selected row's title and
// counts delete requests.
class RecordingOwner : public SchedulesListOwner {
public:
    void EditSelectedSchedule() override
    {
        // With no selection the row is wxNOT_FOUND and "none" is recorded, so an edit request
        // still shows up. Column 1 holds the title.
        const int row = list->GetSelectedRow();
        edited.push_back(row == wxNOT_FOUND ? wxString("none") : list->GetTextValue(row, 1));
    }
    void DeleteSelectedSchedule() override { ++deletions; }
    // The title of the selected row at each request to edit it.
    std::vector<wxString> edited;
    int deletions = 0;
    // The list is built with the owner's address before this pointer can be set, so SetUp assigns
    // it right after construction, ahead of any edit request.
    SchedulesListCtrl* list = nullptr;
};

// Answers the confirmation box without showing it. wxTEST_DIALOG hands the box to OnInvoked, which
// checks its text and caption and returns `answer` as the modal result, for example wxID_NO.
class ExpectDeleteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectDeleteQuestion> {
public:
    explicit ExpectDeleteQuestion(int answer) : answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* question) const override
    {
        EXPECT_EQ(question->GetMessage(), "Do you want to delete the selected schedule?\n\tThis cannot be undone.");
        EXPECT_EQ(question->GetCaption(), "Confirm");
        return answer;
    }

    int answer;
};

class SchedulesListCtrlTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Three schedules with only "Nightly" enabled, so at the start row 0 alone is ticked.
        for (const char* title : {"Nightly", "Weekly", "Hourly"}) {
            Schedule schedule;
            schedule.SetTitle(title);
            schedule.SetDescription(wxString("Every ") + title);
            schedule.SetEnabled(wxString(title) == "Nightly");
            job.AddSchedule(schedule);
        }
        dialog = new wxDialog(nullptr, wxID_ANY, "Schedules");
        list = new RecordingList(dialog, &owner, &job);
        owner.list = list;
        // Rows are appended in job order: row 0 Nightly, row 1 Weekly, row 2 Hourly. Each row
        // holds the values for the enabled, title and description columns.
        for (const Schedule& schedule : job.GetSchedules()) {
            wxVector<wxVariant> row;
            row.push_back(wxVariant(schedule.enabled));
            row.push_back(wxVariant(schedule.GetTitle()));
            row.push_back(wxVariant(schedule.GetDescription()));
            list->AppendItem(row);
        }
        dialog->Show();
    }
    void TearDown() override
    {
        // Destroy also deletes the dialog's children, the list among them.
        dialog->Destroy();
        DialogTest::TearDown();
    }

    // What a click on a row's box does: the toolkit changes the value and
    // reports it.
    void ClickBox(unsigned row)
    {
        list->SetToggleValue(!list->GetToggleValue(row, 0), row, 0);
        // The event carries the row's item and column 0. ProcessWindowEvent runs the control's own
        // handler for a changed value before returning, so the tick rule has been applied by the
        // time ClickBox ends.
        wxDataViewEvent changed(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, list, list->RowToItem(static_cast<int>(row)));
        changed.SetColumn(0);
        list->ProcessWindowEvent(changed);
    }

    int TickedRows() const
    {
        int ticked = 0;
        // Adds the bools, so ticks {true, false, true} give 2.
        for (unsigned i = 0; i < static_cast<unsigned>(list->GetItemCount()); ++i)
            ticked += list->GetToggleValue(i, 0);
        return ticked;
    }

    // Every row's tick, then every schedule's enabled flag.
    std::vector<bool> Ticks() const
    {
        // At the start this gives {true, false, false, true, false, false}: three rows, then three
        // schedules.
        std::vector<bool> ticks;
        for (unsigned i = 0; i < static_cast<unsigned>(list->GetItemCount()); ++i)
            ticks.push_back(list->GetToggleValue(i, 0));
        for (const Schedule& schedule : job.GetSchedules())
            ticks.push_back(schedule.enabled);
        return ticks;
    }

    Job job;
    RecordingOwner owner;
    wxDialog* dialog = nullptr;
    RecordingList* list = nullptr;
};

}  // namespace

TEST_F(SchedulesListCtrlTest, ColumnsAreTheThreeOfTheList)
{
    ASSERT_EQ(list->GetColumnCount(), 3u);
    EXPECT_EQ(list->GetColumn(0)->GetTitle(), "Enabled");
    EXPECT_EQ(list->GetColumn(0)->GetWidth(), 75);
    EXPECT_EQ(list->GetColumn(1)->GetTitle(), "Title");
    EXPECT_EQ(list->GetColumn(1)->GetWidth(), 150);
    EXPECT_EQ(list->GetColumn(2)->GetTitle(), "Description");
    EXPECT_EQ(list->GetColumn(2)->GetWidth(), 300);
}

TEST_F(SchedulesListCtrlTest, AnySequenceOfClicksLeavesAtMostOneRowTicked)
{
    // Ticking row 2 must untick Nightly both in the list and in the job.
    ClickBox(2);
    EXPECT_FALSE(list->GetToggleValue(0, 0));
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
    EXPECT_EQ(TickedRows(), 1);
    // Followed through, the rule ticks 1, then 0, unticks 0, then ticks 2, 1, unticks 1 and ticks
    // 2, so the loop ends with row 2 ticked.
    for (const unsigned row : {1u, 0u, 0u, 2u, 1u, 1u, 2u}) {
        ClickBox(row);
        EXPECT_LE(TickedRows(), 1);
    }
    // Unticking the ticked row leaves the job with no enabled schedule.
    ClickBox(2);
    EXPECT_EQ(TickedRows(), 0);
    for (const Schedule& schedule : job.GetSchedules())
        EXPECT_FALSE(schedule.enabled) << schedule.GetTitle();
}

TEST_F(SchedulesListCtrlTest, ARowTickedByTheEditorFollowsTheSameRule)
{
    // Sets the toggle with no event at all, then asks for the rule on row 1 directly, the same
    // rule a click triggers.
    list->SetToggleValue(true, 1, 0);
    list->ApplyTickRule(1);
    EXPECT_EQ(TickedRows(), 1);
    EXPECT_TRUE(list->GetToggleValue(1, 0));
    EXPECT_FALSE(job.GetSchedules()[0].enabled);
}

TEST_F(SchedulesListCtrlTest, DeletingAsksFirstAndOnlyYesDeletes)
{
    const auto chooseDelete = [this] {
        // The command the list's context menu item sends, processed synchronously on the list.
        wxCommandEvent menu(wxEVT_MENU, SchedulesListCtrl::DeleteScheduleId);
        list->ProcessWindowEvent(menu);
    };
    // No and Cancel both leave the count at zero; only Yes reaches DeleteSelectedSchedule.
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_NO));
    EXPECT_EQ(owner.deletions, 0);
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_CANCEL));
    EXPECT_EQ(owner.deletions, 0);
    wxTEST_DIALOG(chooseDelete(), ExpectDeleteQuestion(wxID_YES));
    EXPECT_EQ(owner.deletions, 1);
}

namespace {

// Counts the double clicks that reached the program.
class DoubleClickCounter : public wxEventFilter {
public:
    // AddFilter sees every event the application processes. The destructor removes the filter, so
    // a count only covers the life of one DoubleClick call.
    DoubleClickCounter() { wxEvtHandler::AddFilter(this); }
    ~DoubleClickCounter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        count += event.GetEventType() == wxEVT_LEFT_DCLICK;
        // Event_Skip lets the event go on to its normal handlers.
        return Event_Skip;
    }
    int count = 0;
};

// Keys typed and clicks made on the display, on the shown list.
class SchedulesListCtrlKeyboard : public SchedulesListCtrlTest {
protected:
    void SetUp() override
    {
        SchedulesListCtrlTest::SetUp();
        // The list takes the focus so the typed keys reach it.
        quorvel::test::DisplayKeyboard::Activate(dialog);
        quorvel::test::Focus(list);
    }

    // Selects the row with the arrow keys, as a user does.
    void GoToRow(int row)
    {
        // Home puts the selection on row 0 and each Down moves it one row. The ASSERT ends only
        // this helper, so callers go on after a failure.
        keyboard.Type(WXK_HOME);
        for (int i = 0; i < row; ++i)
            keyboard.Type(WXK_DOWN);
        ASSERT_EQ(list->GetSelectedRow(), row);
    }

    // The middle of the cell, on the screen.
    wxPoint Cell(int row, int column) const
    {
        // GetItemRect is in client coordinates. ClientToScreen converts the cell's centre because
        // wxUIActionSimulator moves the pointer in screen coordinates.
        const wxRect cell = list->GetItemRect(list->RowToItem(row), list->GetColumn(static_cast<unsigned>(column)));
        return list->ClientToScreen(cell.GetPosition() + cell.GetSize() / 2);
    }

    void DoubleClick(const wxPoint& at)
    {
        DoubleClickCounter clicks;
        ASSERT_TRUE(mouse.MouseMove(at));
        ASSERT_TRUE(mouse.MouseDblClick());
        // Waits until the filter has seen the double click, then drains the loop so the edit or
        // toggle it set off has run before the test checks.
        ASSERT_TRUE(RunEventLoopUntil([&] { return clicks.count > 0; })) << "the double click did not arrive";
        quorvel::test::DrainEventLoop();
    }

    void Click(const wxPoint& at, int button)
    {
        ASSERT_TRUE(mouse.MouseMove(at));
        // Returns without waiting; each caller waits for the effect it expects.
        ASSERT_TRUE(mouse.MouseClick(button));
    }

    quorvel::test::DisplayKeyboard keyboard;
    wxUIActionSimulator mouse;
};

}  // namespace

// The box of the first column has the keyboard as the user arrives on a
// row: Enter still edits the row, and no tick changes.
TEST_F(SchedulesListCtrlKeyboard, EnterOnARowEditsItAndChangesNoTick)
{
    const std::vector<bool> ticks = Ticks();
    // Each key starts from a cleared record and a freshly reached row 1.
    for (const int key : {WXK_RETURN, WXK_NUMPAD_ENTER}) {
        SCOPED_TRACE(key);
        owner.edited.clear();
        GoToRow(1);
        keyboard.Type(key);
        EXPECT_EQ(owner.edited, std::vector<wxString>{"Weekly"});
        EXPECT_EQ(Ticks(), ticks);
    }
}

// A double click on a row's title or description edits that row once,
// whatever the toolkit makes of it besides; the two clicks of a double
// click on a box are clicks on the box.
TEST_F(SchedulesListCtrlKeyboard, ADoubleClickOnARowsTextEditsThatRowOnce)
{
    const std::vector<bool> ticks = Ticks();
    const struct {
        int row;
        int column;
        std::vector<wxString> edited;
    } clicks[] = {
        {1, 1, {"Weekly"}},
        {2, 2, {"Hourly"}},
        {0, 1, {"Nightly"}},
        {1, 0, {}},
    };
    // A double click on column 1 or 2 must give exactly one edit of that row. The box column gives
    // none.
    for (const auto& each : clicks) {
        SCOPED_TRACE(::testing::Message() << "row " << each.row << ", column " << each.column);
        owner.edited.clear();
        DoubleClick(Cell(each.row, each.column));
        EXPECT_EQ(owner.edited, each.edited);
        // Ticks are compared only for the text columns, because the double click on the box
        // changes them; that case is checked after the loop.
        if (each.column != 0) {
            EXPECT_EQ(Ticks(), ticks);
        }
    }
    EXPECT_EQ(list->GetSelectedRow(), 1);
    // Nightly is ticked at the start. The first click on row 1's box ticks row 1 and clears
    // Nightly; the second unticks row 1, so all six entries end false. Row 1 stays selected
    // because the last double click was on it.
    const std::vector<bool> afterTwoClicksOnTheBox = {false, false, false, false, false, false};
    EXPECT_EQ(Ticks(), afterTwoClicksOnTheBox) << "the second row ticked, then unticked";
}

// Space ticks the selected row wherever the keyboard is in it: on its box
// as the user arrives with the arrow keys, or on its title after a click.
TEST_F(SchedulesListCtrlKeyboard, SpaceOrAClickOnTheBoxChangesTheTickByTheRule)
{
    GoToRow(1);
    // Space on row 1, reached with the arrow keys, ticks it and clears row 0.
    keyboard.Type(WXK_SPACE);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false, false, false, false}));
    // A left click on row 0's title. Click does not wait, so the selection change is awaited.
    Click(Cell(0, 1), wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(RunEventLoopUntil([&] { return list->GetSelectedRow() == 0; }));
    keyboard.Type(WXK_SPACE);
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, false, false, false, false, false}));
    // A click on row 2's box ticks it. The wait is on the toggle itself.
    Click(Cell(2, 0), wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(RunEventLoopUntil([&] { return list->GetToggleValue(2, 0); }));
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, true, false, false, false}));
    ASSERT_EQ(list->GetSelectedRow(), 2);
    // Space on the ticked row unticks it, leaving none ticked and no edit requested.
    keyboard.Type(WXK_SPACE);
    EXPECT_EQ(Ticks(), (std::vector<bool>(6, false)));
    EXPECT_TRUE(owner.edited.empty());
}

// The Menu key and Shift+F10 offer the deletion of the selected schedule
// at its row; a right click does so only below the rows.
TEST_F(SchedulesListCtrlKeyboard, TheMenuKeysOfferTheDeletionAtTheSelectedRow)
{
    const std::vector<wxString> deleteSchedule = {"Delete Schedule"};
    GoToRow(1);
    // Ctrl+Space removes the selection. The Menu key then records no menu.
    keyboard.Type(WXK_SPACE, wxMOD_CONTROL);
    ASSERT_EQ(list->GetSelectedRow(), wxNOT_FOUND) << "Ctrl+Space unselects the row";
    keyboard.Type(WXK_MENU);
    EXPECT_TRUE(list->menus.empty()) << "no row selected";

    const struct {
        int row;
        int key;
        int modifiers;
    } presses[] = {{0, WXK_MENU, wxMOD_NONE}, {2, WXK_F10, wxMOD_SHIFT}};
    for (const auto& each : presses) {
        SCOPED_TRACE(each.key);
        list->menus.clear();
        GoToRow(each.row);
        keyboard.Type(each.key, each.modifiers);
        ASSERT_EQ(list->menus.size(), 1u);
        EXPECT_EQ(list->menus[0].items, deleteSchedule);
        // RowIn gives the row's rectangle in the list's coordinates; the recorded menu position
        // must lie inside it.
        const wxRect row = RowIn(*list, *list, each.row);
        EXPECT_TRUE(row.Contains(list->menus[0].at))
            << "at " << list->menus[0].at.x << "," << list->menus[0].at.y << ", the row at " << row.x << "," << row.y
            << " " << row.width << "x" << row.height;
    }

    list->menus.clear();
    // First a right click on row 1's title, then one in the empty area 30 px below the last row's
    // bottom and 40 px right of its left edge.
    Click(Cell(1, 1), wxMOUSE_BTN_RIGHT);
    const wxRect lastRow = RowIn(*list, *list, 2);
    Click(list->ClientToScreen(wxPoint(lastRow.x + 40, lastRow.GetBottom() + 30)), wxMOUSE_BTN_RIGHT);
    // The row click came first, so any menu it opened would already be recorded. One menu after
    // draining therefore means that only the click below the rows opened one.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !list->menus.empty(); }));
    quorvel::test::DrainEventLoop();
    ASSERT_EQ(list->menus.size(), 1u) << "the click on a row opens nothing";
    EXPECT_EQ(list->menus[0].items, deleteSchedule);
}
