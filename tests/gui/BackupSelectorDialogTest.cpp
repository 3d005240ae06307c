#include "DialogTesting.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

#include <wx/calctrl.h>
#include <wx/settings.h>

#include "DialogLayout.h"
#include "DisplayKeyboard.h"
#include "WindowManagerDisplay.h"
#include "gui/dialogs/BackupSelectorDialog.h"
#include "support/EventLoop.h"

using quorvel::test::Press;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::RunModal;

namespace {

wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return wxDateTime(day, month, year, hour, minute, second);
}

// Reaches the form's parts and plays the user's moves on the calendar.
class TestSelector : public BackupSelectorDialog {
public:
    using BackupSelectorDialog::BackupSelectorDialog;
    using BackupSelectorDialogBase::m_cancelButton;
    using BackupSelectorDialogBase::m_hintText;
    using BackupSelectorDialogBase::m_okButton;

    // OK's state once the toolkit has sent its update-UI events.
    bool IsOkEnabled()
    {
        UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_okButton->IsEnabled();
    }

    std::set<int> HighlightedDays() const
    {
        std::set<int> days;
        for (int day = 1; day <= 31; ++day) {
            if (m_calendar->GetAttr(day))
                days.insert(day);
        }
        return days;
    }

    // Enter typed while the calendar has the focus.
    void TypeEnterOnCalendar()
    {
        m_calendar->SetFocus();
        ASSERT_EQ(FindFocus(), m_calendar);
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = WXK_RETURN;
        event.SetEventObject(m_calendar);
        m_calendar->ProcessWindowEvent(event);
    }

    // A key typed on the calendar.
    void Type(int keyCode)
    {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = keyCode;
        event.SetEventObject(m_calendar);
        m_calendar->ProcessWindowEvent(event);
    }

    // A click on the calendar where it draws `day`; false when it draws
    // no such day.
    bool Click(const wxDateTime& day)
    {
        const wxSize size = m_calendar->GetClientSize();
        for (int y = 0; y < size.y; y += 2) {
            for (int x = 0; x < size.x; x += 2) {
                wxDateTime hit;
                if (m_calendar->HitTest(wxPoint(x, y), &hit) == wxCAL_HITTEST_DAY && hit.IsSameDate(day)) {
                    wxMouseEvent event(wxEVT_LEFT_DOWN);
                    event.SetPosition(wxPoint(x, y));
                    event.SetEventObject(m_calendar);
                    m_calendar->ProcessWindowEvent(event);
                    return true;
                }
            }
        }
        return false;
    }

    // True when the calendar shows its six week rows whole: the last row
    // ends inside the calendar, and the calendar inside the dialog. The rows
    // are found down the middle of the first column, by the dates hit.
    bool ShowsSixWeeksWhole() const
    {
        const wxSize size = m_calendar->GetClientSize();
        std::vector<int> rowTops;
        wxDateTime last;
        for (int y = 0; y < size.y; ++y) {
            wxDateTime hit;
            const wxCalendarHitTestResult where = m_calendar->HitTest(wxPoint(size.x / 14, y), &hit);
            const bool onADay = where == wxCAL_HITTEST_DAY || where == wxCAL_HITTEST_SURROUNDING_WEEK;
            if (onADay && (!last.IsValid() || !hit.IsSameDate(last)))
                rowTops.push_back(y);
            if (onADay)
                last = hit;
        }
        if (rowTops.size() != 6)
            return false;
        const int rowBottom = rowTops[5] + (rowTops[1] - rowTops[0]);
        const wxRect calendar(ScreenToClient(m_calendar->GetScreenPosition()), size);
        return rowBottom <= size.y && GetClientRect().Contains(calendar);
    }

    // Turns the calendar to the day of `date` as its month and year
    // controls do (the calendar's days start at midnight).
    void TurnTo(const wxDateTime& date)
    {
        const wxDateTime day = date.GetDateOnly();
        ASSERT_TRUE(m_calendar->SetDate(day));
        wxCalendarEvent event(m_calendar, day, wxEVT_CALENDAR_MONTH_CHANGED);
        m_calendar->ProcessWindowEvent(event);
    }
};

class BackupSelectorDialogTest : public quorvel::test::DialogTest {
protected:
    // Three backups on 1 May 2016, one on the 12th, one at midnight on the
    // 31st, one on 3 June.
    const std::list<wxDateTime> days = {
        At(2016, wxDateTime::May, 1, 9),      At(2016, wxDateTime::May, 1, 17, 30, 5),
        At(2016, wxDateTime::May, 1, 23),     At(2016, wxDateTime::May, 12, 8),
        At(2016, wxDateTime::May, 31, 0, 0, 0), At(2016, wxDateTime::Jun, 3, 14),
    };
};

// Tests that type on the display's keyboard.
class BackupSelectorDialogKeyboard : public BackupSelectorDialogTest {};

}  // namespace

TEST_F(BackupSelectorDialogTest, OpensOnTodayWithOkOnlyWhenTodayHoldsABackup)
{
    const wxDateTime now = wxDateTime::Now();
    const struct {
        std::list<wxDateTime> days;
        bool okEnabled;
    } cases[] = {
        {{At(2016, wxDateTime::May, 1, 9)}, false},
        {{now - wxDateSpan::Year(), now}, true},
    };
    for (const auto& c : cases) {
        TestSelector selector(nullptr, c.days, false);
        EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(wxDateTime::Today()));
        EXPECT_EQ(selector.IsOkEnabled(), c.okEnabled);
        EXPECT_EQ(selector.HighlightedDays().count(now.GetDay()) == 1, c.okEnabled);
    }
}

TEST_F(BackupSelectorDialogTest, HighlightsOnlyTheDaysOfTheMonthOnDisplayThatHoldBackups)
{
    TestSelector selector(nullptr, days, false);
    selector.TurnTo(At(2016, wxDateTime::May, 1));
    EXPECT_EQ(selector.HighlightedDays(), (std::set<int>{1, 12, 31}));
    const wxCalendarDateAttr* attribute = selector.m_calendar->GetAttr(12);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->GetBorder(), wxCAL_BORDER_SQUARE);
    EXPECT_EQ(attribute->GetBorderColour(), wxColour(255, 0, 0));

    // Next month with the keyboard: only June's day remains highlighted.
    selector.Type(WXK_PAGEDOWN);
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::Jun, 1)));
    EXPECT_EQ(selector.HighlightedDays(), (std::set<int>{3}));
    selector.Type(WXK_PAGEUP);
    EXPECT_EQ(selector.HighlightedDays(), (std::set<int>{1, 12, 31}));
}

TEST_F(BackupSelectorDialogTest, OkFollowsTheDayChosenByKeyboardOrClick)
{
    TestSelector selector(nullptr, days, false);
    selector.TurnTo(At(2016, wxDateTime::May, 12));
    EXPECT_TRUE(selector.IsOkEnabled());

    selector.Type(WXK_RIGHT);
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 13)));
    EXPECT_FALSE(selector.IsOkEnabled());

    selector.Type(WXK_LEFT);
    EXPECT_TRUE(selector.IsOkEnabled());

    ASSERT_TRUE(selector.Click(At(2016, wxDateTime::May, 20)));
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 20)));
    EXPECT_FALSE(selector.IsOkEnabled());

    ASSERT_TRUE(selector.Click(At(2016, wxDateTime::May, 1)));
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 1)));
    EXPECT_TRUE(selector.IsOkEnabled());
}

// OK follows the calendar only in idle time, so a day without a backup
// reached just before OK is pressed must not be chosen.
TEST_F(BackupSelectorDialogTest, OkOnADayWithoutBackupsKeepsTheDialogOpen)
{
    TestSelector selector(nullptr, days, false);
    selector.TurnTo(At(2016, wxDateTime::May, 1));
    const int result = RunModal(selector, [&] {
        ASSERT_TRUE(selector.IsOkEnabled());
        selector.Type(WXK_RIGHT);
        Press(selector.m_okButton);
        EXPECT_TRUE(selector.IsModal());
        selector.Type(WXK_LEFT);
        Press(selector.m_okButton);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 1)));
}

// The user reaches the days from the day of the first backup to the day of
// the last (the calendar's days start at midnight, so the day before the
// first is reachable only when that backup was made at midnight).
TEST_F(BackupSelectorDialogTest, EnterOnTheCalendarPressesOkWhileItIsEnabled)
{
    TestSelector selector(nullptr, days, false);
    selector.TurnTo(At(2016, wxDateTime::May, 2));
    const int result = RunModal(selector, [&] {
        ASSERT_FALSE(selector.IsOkEnabled());
        selector.TypeEnterOnCalendar();
        EXPECT_TRUE(selector.IsModal());
        selector.Type(WXK_LEFT);
        ASSERT_TRUE(selector.IsOkEnabled());
        selector.TypeEnterOnCalendar();
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 1)));
}

TEST_F(BackupSelectorDialogTest, TheKeyboardReachesTheCalendarFirstThenOkAndCancel)
{
    TestSelector selector(nullptr, days, false);
    const wxWindowList& order = selector.m_calendar->GetParent()->GetChildren();
    std::vector<wxWindow*> reached;
    for (wxWindow* control : order) {
        if (control == selector.m_calendar || control == selector.m_okButton || control == selector.m_cancelButton) {
            EXPECT_TRUE(control->AcceptsFocusFromKeyboard());
            reached.push_back(control);
        }
    }
    EXPECT_EQ(reached, (std::vector<wxWindow*>{selector.m_calendar, selector.m_okButton, selector.m_cancelButton}));
}

// The calendar has the keyboard as the dialog opens, so that the arrow keys
// move the day at once; its chosen day is drawn in the selection's colours
// only while it has the keyboard, so that Tab shows where the keys go.
TEST_F(BackupSelectorDialogKeyboard, TheArrowKeysMoveTheDayAtOnceAndTabShowsWhereTheKeysGo)
{
    TestSelector selector(nullptr, days, false);
    selector.TurnTo(At(2016, wxDateTime::May, 12));
    const wxColour focused = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    RunModal(selector, [&] {
        quorvel::test::DisplayKeyboard keyboard;
        keyboard.Activate(&selector);
        EXPECT_EQ(wxWindow::FindFocus(), selector.m_calendar) << quorvel::test::NameOf(wxWindow::FindFocus());
        EXPECT_EQ(selector.m_calendar->GetHighlightColourBg(), focused);
        keyboard.Type(WXK_LEFT);
        EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 11)))
            << selector.m_calendar->GetDate().FormatISODate();

        keyboard.Type(WXK_TAB);
        EXPECT_EQ(wxWindow::FindFocus(), selector.m_okButton) << quorvel::test::NameOf(wxWindow::FindFocus());
        EXPECT_NE(selector.m_calendar->GetHighlightColourBg(), focused);
        keyboard.Type(WXK_TAB, wxMOD_SHIFT);
        EXPECT_EQ(wxWindow::FindFocus(), selector.m_calendar) << quorvel::test::NameOf(wxWindow::FindFocus());
        EXPECT_EQ(selector.m_calendar->GetHighlightColourBg(), focused);
        keyboard.Type(WXK_RIGHT);
        EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(At(2016, wxDateTime::May, 12)));
        Press(selector.m_cancelButton);
    });
}

TEST_F(BackupSelectorDialogTest, TheUserReachesOnlyTheDaysFromTheFirstBackupToTheLast)
{
    const std::list<wxDateTime> morning = {At(2016, wxDateTime::May, 3, 9)};
    const std::list<wxDateTime> midnight = {At(2016, wxDateTime::May, 3, 0, 0, 0)};
    const std::list<wxDateTime> spring = {At(2016, wxDateTime::May, 9, 23, 59, 59), At(2016, wxDateTime::Mar, 2, 7)};
    const struct {
        const std::list<wxDateTime>& dates;
        wxDateTime start;
        int key;  // 0: a click on `reached` instead
        wxDateTime reached;
    } cases[] = {
        {morning, At(2016, wxDateTime::May, 3), WXK_LEFT, At(2016, wxDateTime::May, 3)},
        {morning, At(2016, wxDateTime::May, 3), WXK_RIGHT, At(2016, wxDateTime::May, 3)},
        {midnight, At(2016, wxDateTime::May, 3), WXK_LEFT, At(2016, wxDateTime::May, 2)},
        {midnight, At(2016, wxDateTime::May, 2), WXK_LEFT, At(2016, wxDateTime::May, 2)},
        {spring, At(2016, wxDateTime::Mar, 2), WXK_LEFT, At(2016, wxDateTime::Mar, 2)},
        {spring, At(2016, wxDateTime::Mar, 2), WXK_RIGHT, At(2016, wxDateTime::Mar, 3)},
        {spring, At(2016, wxDateTime::May, 9), WXK_RIGHT, At(2016, wxDateTime::May, 9)},
        {spring, At(2016, wxDateTime::May, 2), WXK_DOWN, At(2016, wxDateTime::May, 9)},
        {spring, At(2016, wxDateTime::May, 9), WXK_DOWN, At(2016, wxDateTime::May, 9)},
        {morning, At(2016, wxDateTime::May, 3), 0, At(2016, wxDateTime::May, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dates.front().FormatISOCombined() + " from " + c.start.FormatISODate() + " key " +
                     wxString::Format("%d", c.key));
        TestSelector selector(nullptr, c.dates, false);
        selector.TurnTo(c.start);
        if (c.key)
            selector.Type(c.key);
        else
            EXPECT_TRUE(selector.Click(At(2016, wxDateTime::May, 4)));
        EXPECT_TRUE(selector.m_calendar->GetDate().IsSameDate(c.reached))
            << selector.m_calendar->GetDate().FormatISODate();
    }
}

TEST_F(BackupSelectorDialogTest, WithoutDatesNothingCanBeChosen)
{
    TestSelector selector(nullptr, {}, false);
    EXPECT_TRUE(selector.HighlightedDays().empty());
    EXPECT_FALSE(selector.IsOkEnabled());
}

TEST_F(BackupSelectorDialogTest, CancelEscapeAndTheCloseBoxEndItCancelled)
{
    const std::function<void(TestSelector&)> ways[] = {
        [](TestSelector& selector) { Press(selector.m_cancelButton); },
        [](TestSelector& selector) { selector.Close(); },
        [](TestSelector& selector) { quorvel::test::PressEscape(selector.m_calendar); },
    };
    for (const auto& way : ways) {
        TestSelector selector(nullptr, days, false);
        selector.TurnTo(At(2016, wxDateTime::May, 1));
        EXPECT_EQ(RunModal(selector, [&] { way(selector); }), wxID_CANCEL);
    }
}

TEST_F(BackupSelectorDialogTest, SnapshotChoicesSpeakOfSnapshots)
{
    const struct {
        bool snapshots;
        wxString title;
        wxString hint;
    } cases[] = {
        {false, "Select a backup day", "Highlighted days indicate that backups have been made on those days."},
        {true, "Select any snapshots to restore:",
         "Highlighted days indicate that snapshots have been made on those days."},
    };
    for (const auto& c : cases) {
        TestSelector selector(nullptr, days, c.snapshots);
        EXPECT_EQ(selector.GetTitle(), c.title);
        wxString hint = selector.m_hintText->GetLabel();
        hint.Replace("\n", " ");
        EXPECT_EQ(hint, c.hint);
        EXPECT_EQ(selector.GetToolTipText(), "+");
        EXPECT_TRUE(selector.HasFlag(wxSTAY_ON_TOP));
        EXPECT_EQ(selector.GetParent(), nullptr);
        EXPECT_EQ(selector.m_calendar->GetName(), "CalendarCtrl");
    }
}

// Under a window manager the toolkit learns the size of a kind of window's
// decorations only as the first such window appears: every opening of the
// day picker has the same size all the same and shows six weeks whole (May
// 2016 spans six weeks, all of them in the backups' span).
TEST_F(BackupSelectorDialogTest, UnderAWindowManagerEveryOpeningIsAlikeAndShowsSixWeeksWhole)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    const std::list<wxDateTime> spring = {At(2016, wxDateTime::Apr, 1), At(2016, wxDateTime::May, 12),
                                          At(2016, wxDateTime::Jun, 30)};
    std::vector<wxSize> sizes;
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(wxString::Format("opening %d", opening));
        TestSelector selector(nullptr, spring, true);
        selector.TurnTo(At(2016, wxDateTime::May, 12));
        // The toolkit tells that a window is shown once it is on the screen.
        bool onScreen = false;
        selector.Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
            event.Skip();
            onScreen = event.IsShown();
        });
        RunModal(selector, [&] {
            const auto fits = [&] {
                const wxSize needed = selector.GetSizer()->GetMinSize();
                const wxSize client = selector.GetClientSize();
                return client.x >= needed.x && client.y >= needed.y;
            };
            const bool whole = RunEventLoopUntil([&] { return onScreen && fits() && selector.ShowsSixWeeksWhole(); });
            EXPECT_TRUE(whole) << "calendar " << selector.m_calendar->GetClientSize().y << " high, dialog "
                               << selector.GetClientSize().y;
            sizes.push_back(selector.GetClientSize());
            Press(selector.m_cancelButton);
        });
        if (HasFailure())
            return;
    }
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_EQ(sizes[2], sizes[0]);
}

TEST_F(BackupSelectorDialogTest, ShownNothingIsClippedOrOverlapping)
{
    for (bool snapshots : {false, true}) {
        TestSelector selector(nullptr, days, snapshots);
        selector.Show();
        wxYield();
        quorvel::test::ExpectNothingClippedOrOverlapping(selector);
        selector.Hide();
    }
}
