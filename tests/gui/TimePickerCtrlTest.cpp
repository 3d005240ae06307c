/*
 * Tests drive TimePickerCtrl and IntervalPickerCtrl, each a text entry and a spin control under
 * one FieldPickerCtrl, placed in a shown dialog between two buttons. Keys, clicks and spin events
 * are either sent straight to a part's handlers or, in the PickerKeyboard tests, typed on the
 * display's keyboard. The checks read the entry's text and selection, the picked value, and the
 * number of change events that reach the dialog. Fields are counted from 0: hour, minute, second
 * and, in the time picker, AM/PM, each drawn as two characters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>

#include "DisplayKeyboard.h"
#include "gui/DialogTesting.h"
#include "gui/editors/IntervalPickerCtrl.h"
#include "gui/editors/TimePickerCtrl.h"
#include "support/EventLoop.h"

using quorvel::test::DisplayKeyboard;
using quorvel::test::Focus;
using quorvel::test::NameOf;

namespace {

// A dialog holding one time picker and one interval picker, counting the
// change events each sends to it.
class PickerHost : public wxDialog {
public:
    // Children are created in the order before, time, interval, after, and the tab test depends on
    // that order. Each picker starts empty: it gets an empty string and wxDefaultDateTime.
    PickerHost() : wxDialog(nullptr, wxID_ANY, "Pickers")
    {
        before = new wxButton(this, wxID_ANY, "Before");
        time = new TimePickerCtrl(this, wxID_ANY, wxString(), wxSize(100, -1), wxDefaultDateTime, "TimePickerCtrl");
        interval = new IntervalPickerCtrl(this, wxID_ANY, wxString(), wxSize(80, -1), wxDefaultDateTime,
                                          "IntervalPickerCtrl");
        after = new wxButton(this, wxID_ANY, "After");
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(before, 0, wxALL, 5);
        sizer->Add(time, 0, wxALL, 5);
        sizer->Add(interval, 0, wxALL, 5);
        sizer->Add(after, 0, wxALL, 5);
        SetSizerAndFit(sizer);
        // The picker's change events reach these handlers on the dialog, so the counters can show
        // that an action sent zero, one or several events.
        Bind(EVT_TIME_PICKER_CHANGED, [this](TimePickerEvent&) { ++timeEvents; });
        Bind(EVT_INTERVAL_PICKER_CHANGED, [this](IntervalPickerEvent&) { ++intervalEvents; });
        // This records the positions of the wxEVT_SPINCTRL events that reach the dialog, which is
        // how the spin test sees a step announced.
        Bind(wxEVT_SPINCTRL, [this](wxSpinEvent& event) { spinPositions.push_back(event.GetPosition()); });
    }

    wxButton* before;
    TimePickerCtrl* time;
    IntervalPickerCtrl* interval;
    wxButton* after;
    int timeEvents = 0;
    int intervalEvents = 0;
    std::vector<int> spinPositions;
};

// Each character is sent as a wxEVT_CHAR to the text part and handled at once. No key-down or
// key-up is sent, so only the picker's char handling is exercised.
void Type(FieldPickerCtrl* picker, const std::string& keys)
{
    for (const char key : keys) {
        wxKeyEvent event(wxEVT_CHAR);
        event.m_keyCode = key;
        event.SetEventObject(picker->GetTextPart());
        picker->GetTextPart()->ProcessWindowEvent(event);
    }
}

// Sends one special key, such as an arrow, as a wxEVT_CHAR to the text part. Unlike Type, it sets
// no event object.
void Press(FieldPickerCtrl* picker, int keyCode)
{
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = keyCode;
    picker->GetTextPart()->ProcessWindowEvent(event);
}

// Sends a left-button press at x, halfway down the entry's client area, to the text part's own
// handlers.
void ClickAt(FieldPickerCtrl* picker, int x)
{
    wxMouseEvent event(wxEVT_LEFT_DOWN);
    event.m_x = x;
    event.m_y = picker->GetTextPart()->GetClientSize().GetHeight() / 2;
    event.SetEventObject(picker->GetTextPart());
    picker->GetTextPart()->ProcessWindowEvent(event);
}

std::string Text(FieldPickerCtrl* picker)
{
    return std::string(picker->GetTextPart()->GetValue().utf8_str());
}

// The middle of the character at `character` of the picker's text, where the
// entry draws it: behind the entry's frame and padding (half of what the
// entry adds to a text's width), the width of the text before it, and half
// its own width. Past the end of the text: right of it.
int WhereCharacterIsDrawn(FieldPickerCtrl* picker, int character)
{
    wxTextCtrl* text = picker->GetTextPart();
    const wxString shown = text->GetValue();
    // GetSizeFromTextSize(0) is the width the entry adds to an empty text. Half of it is taken as
    // the left offset of the first character.
    const int textStart = text->GetSizeFromTextSize(0).GetWidth() / 2;
    const auto widthOf = [&](size_t count) { return text->GetTextExtent(shown.Left(count)).GetWidth(); };
    if (character >= static_cast<int>(shown.length()))
        return textStart + widthOf(shown.length()) + 4;
    const size_t at = static_cast<size_t>(character);
    // For character 3 of " 9:05:00 AM", this is the midpoint between the widths of " 9:" and "
    // 9:0". Past the end, the point is 4 pixels right of the whole text.
    return textStart + (widthOf(at) + widthOf(at + 1)) / 2;
}

// Each test gets a new, shown host. Destroying the host in TearDown also removes the pickers and
// buttons it holds.
class PickerTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        host = new PickerHost;
        host->Show();
    }
    void TearDown() override
    {
        host->Destroy();
        DialogTest::TearDown();
    }
    PickerHost* host = nullptr;
};

// Tests that type on the display's keyboard.
class PickerKeyboard : public PickerTest {};

}  // namespace

TEST_F(PickerTest, CreatedEmptyShowsNoonAndZeroWithoutEvents)
{
    // At noon both forms of the hour agree: 12 with true, the 24-hour form that gives 21 for 9 PM
    // in the spin test, and 12 with false.
    EXPECT_EQ(Text(host->time), "12:00:00 PM");
    EXPECT_EQ(host->time->GetHour(true), 12);
    EXPECT_EQ(host->time->GetHour(false), 12);
    EXPECT_EQ(host->time->GetMinute(), 0);
    EXPECT_TRUE(host->time->IsPM());
    // The interval pads its hour to two characters with a leading space, and its text also ends in
    // a space.
    EXPECT_EQ(Text(host->interval), " 0:00:00 ");
    EXPECT_EQ(host->interval->GetHour(), 0);
    EXPECT_EQ(host->timeEvents, 0);
    EXPECT_EQ(host->intervalEvents, 0);
    // The container reports itself shown and enabled; the parts do the work.
    EXPECT_TRUE(host->time->IsShown());
    EXPECT_TRUE(host->time->IsEnabled());
    EXPECT_TRUE(host->time->GetTextPart()->IsShown());
}

TEST_F(PickerTest, EverySetValueSendsOneEventEvenWhenUnchanged)
{
    const wxDateTime oneFive(wxDateTime::Today() + wxTimeSpan(13, 5, 9));
    host->time->SetValue(oneFive);
    // Setting the same value twice still sends two events, so listeners cannot rely on an event
    // meaning that the value changed.
    host->time->SetValue(oneFive);
    EXPECT_EQ(host->timeEvents, 2);
    // 13:05:09 is shown on the 12-hour clock as " 1:05:09 PM", with the hour padded by a space.
    EXPECT_EQ(Text(host->time), " 1:05:09 PM");
    host->interval->SetValue(wxDateTime::Today() + wxTimeSpan(2, 30, 0));
    EXPECT_EQ(host->intervalEvents, 1);
    EXPECT_EQ(Text(host->interval), " 2:30:00 ");
    // A damaged value shows the default instead of asserting.
    host->time->SetValue(wxDefaultDateTime);
    // wxDefaultDateTime is the invalid date, and the picker falls back to its empty-state text.
    EXPECT_EQ(Text(host->time), "12:00:00 PM");
}

TEST_F(PickerTest, TypedKeysEditTheCurrentFieldAndKeepItSelected)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(15, 0, 0));
    // 15:00 shows as 3 PM. Typing "11" into the hour field gives 11 and shows AM, so the typed
    // hour is not kept in the afternoon.
    Type(host->time, "11");
    EXPECT_EQ(Text(host->time), "11:00:00 AM");
    Press(host->time, WXK_RIGHT);
    Type(host->time, "45");
    EXPECT_EQ(host->time->GetMinute(), 45);
    long from = 0, to = 0;
    host->time->GetTextPart()->GetSelection(&from, &to);
    // After two digits, the minute field, characters 3 to 5, is still selected, so the next digits
    // replace it rather than insert.
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, 5);
    Press(host->time, WXK_RIGHT);
    Press(host->time, WXK_RIGHT);
    // Two more Right presses pass the seconds to reach AM/PM, where "p" sets PM. The letters "xyz"
    // then change nothing.
    Type(host->time, "p");
    EXPECT_EQ(Text(host->time), "11:45:00 PM");
    Type(host->time, "xyz");
    EXPECT_EQ(Text(host->time), "11:45:00 PM");
}

TEST_F(PickerKeyboard, TabAndShiftTabLeaveThePickerForTheNextAndPreviousControl)
{
    DisplayKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(keyboard.Activate(host));
    wxWindow* const timeText = host->time->GetTextPart();
    wxWindow* const intervalText = host->interval->GetTextPart();
    ASSERT_NO_FATAL_FAILURE(Focus(timeText));
    const struct {
        int modifiers;
        wxWindow* to;
    } steps[] = {
        {wxMOD_NONE, intervalText}, {wxMOD_NONE, host->after}, {wxMOD_SHIFT, intervalText},
        {wxMOD_SHIFT, timeText},    {wxMOD_SHIFT, host->before},
    };
    for (const auto& step : steps) {
        wxWindow* const from = wxWindow::FindFocus();
        ASSERT_NO_FATAL_FAILURE(keyboard.Type(WXK_TAB, step.modifiers));
        ASSERT_EQ(wxWindow::FindFocus(), step.to) << (step.modifiers ? "Shift+Tab" : "Tab") << " from "
                                                   << NameOf(from) << " went to " << NameOf(wxWindow::FindFocus());
    }
}

TEST_F(PickerKeyboard, TheFieldStaysSelectedWhileItsDigitsAreTyped)
{
    DisplayKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(keyboard.Activate(host));
    ASSERT_NO_FATAL_FAILURE(Focus(host->time->GetTextPart()));
    // Field 1 is the minutes, characters 3 to 5. The picker starts empty at 12:00:00 PM, so typing
    // 4 then 5 gives 45 minutes.
    host->time->SelectField(1);
    for (const char digit : {'4', '5'}) {
        ASSERT_NO_FATAL_FAILURE(keyboard.Type(digit));
        long from = 0, to = 0;
        host->time->GetTextPart()->GetSelection(&from, &to);
        EXPECT_EQ(std::make_pair(from, to), std::make_pair(3L, 5L)) << "after typing " << digit;
    }
    EXPECT_EQ(Text(host->time), "12:45:00 PM");
}

TEST_F(PickerKeyboard, KeysThePickersHaveNoUseForChangeNeitherValueNorText)
{
    DisplayKeyboard keyboard;
    ASSERT_NO_FATAL_FAILURE(keyboard.Activate(host));
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(13, 5, 9));
    host->interval->SetValue(wxDateTime::Today() + wxTimeSpan(2, 30, 0));
    const int timeEvents = host->timeEvents;
    const int intervalEvents = host->intervalEvents;
    FieldPickerCtrl* const pickers[] = {host->time, host->interval};
    for (FieldPickerCtrl* picker : pickers) {
        ASSERT_NO_FATAL_FAILURE(Focus(picker->GetTextPart()));
        picker->SelectField(1);
        const std::string text = Text(picker);
        const TimeOfDay value = picker->GetTime();
        // Letters by their key codes: 'X' is the key that types an x.
        const int keys[] = {'X', ' ', '-', 'A', 'P', '.', ';', WXK_BACK, WXK_DELETE};
        for (const int key : keys) {
            ASSERT_NO_FATAL_FAILURE(keyboard.Type(key));
            EXPECT_EQ(Text(picker), text) << "after the key " << key;
            // Values are compared as TimeOfDay with ==, so a change that leaves the text the same
            // would still fail here.
            EXPECT_TRUE(picker->GetTime() == value) << "after the key " << key;
            long from = 0, to = 0;
            picker->GetTextPart()->GetSelection(&from, &to);
            EXPECT_EQ(std::make_pair(from, to), std::make_pair(3L, 5L)) << "after the key " << key;
        }
    }
    // None of the keys sent a change event from either picker.
    EXPECT_EQ(host->timeEvents, timeEvents);
    EXPECT_EQ(host->intervalEvents, intervalEvents);
}

TEST_F(PickerTest, TextPutIntoTheEntryByOtherMeansIsUndoneUnannounced)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(13, 5, 9));
    host->time->SelectField(1);
    const int events = host->timeEvents;
    int textEvents = 0;
    host->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++textEvents; });

    // As a paste or a drop would.
    host->time->GetTextPart()->Replace(3, 5, "xx");
    // The restoring may happen in a later event, so pending events are run before checking.
    quorvel::test::DrainEventLoop();

    EXPECT_EQ(Text(host->time), " 1:05:09 PM");
    EXPECT_EQ(host->time->GetMinute(), 5);
    long from = 0, to = 0;
    host->time->GetTextPart()->GetSelection(&from, &to);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(3L, 5L));
    EXPECT_EQ(host->timeEvents, events);
    // wxEVT_TEXT from the entry must not reach the dialog either, neither for the foreign edit nor
    // for the picker's own restoring.
    EXPECT_EQ(textEvents, 0) << "the picker announces its own changes only";
}

TEST_F(PickerTest, SpinStepsTheCurrentFieldAndAnnouncesTheStep)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(9, 0, 0));
    host->time->SelectField(3);
    // At 9 AM the AM/PM field puts the spin at 1 with a maximum of 2. Position 2 means PM.
    EXPECT_EQ(host->time->GetSpinPart()->GetValue(), 1);
    EXPECT_EQ(host->time->GetSpinPart()->GetMax(), 2);
    wxSpinEvent spin(wxEVT_SPIN, host->time->GetSpinPart()->GetId());
    spin.SetPosition(2);
    spin.SetEventObject(host->time->GetSpinPart());
    // The wxEVT_SPIN is sent straight to the spin part, as an arrow press would. The picker must
    // turn it into a value change and a wxEVT_SPINCTRL for the dialog.
    host->time->GetSpinPart()->ProcessWindowEvent(spin);
    EXPECT_TRUE(host->time->IsPM());
    // 9 AM moved to PM is 21 on the 24-hour clock.
    EXPECT_EQ(host->time->GetHour(true), 21);
    ASSERT_EQ(host->spinPositions.size(), 1u);
    EXPECT_EQ(host->spinPositions[0], 2);
}

TEST_F(PickerTest, AClickSelectsTheFieldOfTheCharacterUnderIt)
{
    host->time->SetValue(wxDateTime::Today() + wxTimeSpan(9, 5, 0));
    ASSERT_EQ(Text(host->time), " 9:05:00 AM");
    ASSERT_EQ(Text(host->interval), " 0:00:00 ");
    const struct {
        FieldPickerCtrl* picker;
        // Characters 0–1 are the hour, 3–4 the minutes, 6–7 the seconds and 9–10 AM/PM. A click
        // right of the text selects the time picker's last field (3) but the interval's first
        // field (0).
        int character;  // past the end: right of the text
        int field;
    } cases[] = {
        {host->time, 0, 0},     {host->time, 1, 0},      {host->time, 3, 1},      {host->time, 4, 1},
        {host->time, 6, 2},     {host->time, 7, 2},      {host->time, 9, 3},      {host->time, 10, 3},
        {host->time, 20, 3},    {host->interval, 1, 0},  {host->interval, 4, 1},  {host->interval, 7, 2},
        {host->interval, 20, 0},
    };
    for (const auto& each : cases) {
        // Another field is selected first, so a click that changes nothing fails: field 1 is
        // preselected with 2, every other field with 1.
        each.picker->SelectField(each.field == 1 ? 2 : 1);
        ClickAt(each.picker, WhereCharacterIsDrawn(each.picker, each.character));
        EXPECT_EQ(each.picker->GetField(), each.field) << "character " << each.character << " of \""
                                                       << Text(each.picker) << "\"";
    }
}

TEST_F(PickerTest, ShowAndEnableReachTheParts)
{
    // Enable returns true only when the state changes, so a second Enable(false) gives false.
    // Disabling reaches both parts.
    EXPECT_TRUE(host->time->Enable(false));
    EXPECT_FALSE(host->time->GetTextPart()->IsEnabled());
    EXPECT_FALSE(host->time->GetSpinPart()->IsEnabled());
    EXPECT_FALSE(host->time->Enable(false));
    EXPECT_TRUE(host->time->Enable(true));
    EXPECT_TRUE(host->time->GetTextPart()->IsEnabled());
    EXPECT_TRUE(host->interval->Show(false));
    EXPECT_FALSE(host->interval->GetTextPart()->IsShown());
    // Hiding the picker hides its parts and the picker itself reports hidden. Showing it again
    // shows the spin part too.
    EXPECT_FALSE(host->interval->IsShown());
    EXPECT_TRUE(host->interval->Show(true));
    EXPECT_TRUE(host->interval->GetSpinPart()->IsShown());
}

TEST_F(PickerTest, ThePartsSitSideBySideInsideTheBestSize)
{
    // Layout runs first so that the rectangles reflect the sizer's placement.
    host->Layout();
    const wxRect text = host->time->GetTextPart()->GetRect();
    const wxRect spin = host->time->GetSpinPart()->GetRect();
    EXPECT_EQ(text.GetTop(), spin.GetTop());
    EXPECT_GE(spin.GetLeft(), text.GetRight());
    EXPECT_GE(text.GetHeight(), host->time->GetTextPart()->GetBestSize().GetHeight());
    // The time picker's spin part ends at or before the interval picker's text part, so
    // neighbouring pickers do not overlap.
    EXPECT_LE(host->time->GetSpinPart()->GetRect().GetRight(), host->interval->GetTextPart()->GetRect().GetLeft());
}

TEST_F(PickerTest, DestroyingThePickerRemovesItsParts)
{
    const size_t before = host->GetChildren().size();
    delete host->interval;
    host->interval = nullptr;
    // The count drops by three: the picker and its text and spin parts. The parts are the dialog's
    // children beside the picker, and deleting the picker takes them too.
    EXPECT_EQ(host->GetChildren().size(), before - 3);
}
