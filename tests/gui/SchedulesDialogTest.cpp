/*
 * Exercises the schedule editor through its own controls. A test subclass exposes the form's
 * fields, pickers and buttons. It ticks check boxes by sending their checkbox event and types
 * characters into the pickers' text parts. It reruns the update-UI handlers so dependent controls
 * follow. Save and Cancel are pressed inside RunModal or under the dialog hook, and
 * ExpectSaveMessage answers each message Save shows while checking the page on display. The tests
 * then read what was stored into the Schedule passed in, and how the list of schedules affects the
 * title check.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/msgdlg.h>

#include "gui/DialogTesting.h"
#include "gui/DisplayKeyboard.h"
#include "gui/editors/IntervalPickerCtrl.h"
#include "gui/editors/SchedulesDialog.h"
#include "gui/editors/TimePickerCtrl.h"
#include "support/EventLoop.h"

using quorvel::test::Press;
using quorvel::test::PressEscape;
using quorvel::test::RunModal;

namespace {

// Reaches the form's controls as the user would.
class TestSchedulesDialog : public SchedulesDialog {
public:
    using SchedulesDialog::Fields;
    using SchedulesDialog::Pickers;
    using SchedulesDialog::SchedulesDialog;
    using SchedulesDialogBase::m_buttonSizerCancel;
    using SchedulesDialogBase::m_buttonSizerSave;
    using SchedulesDialogBase::m_descriptionText;
    using SchedulesDialogBase::m_titleText;

    // Runs every update-UI handler at once, so enabled states and the window title follow values
    // just set, without waiting for idle time.
    void Refresh() { UpdateWindowUI(wxUPDATE_UI_RECURSE); }

    void Click(wxCheckBox* box)
    {
        // The value is flipped before the event is sent, as a real click does, so handlers reading
        // either GetValue or the event's int see the new state.
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue());
        box->ProcessWindowEvent(event);
        // Refreshing afterwards lets controls that depend on the box show its new state before the
        // next check.
        Refresh();
    }

    void Type(FieldPickerCtrl* picker, const std::string& keys)
    {
        for (const char key : keys) {
            // Only wxEVT_CHAR is sent, with no key-down or key-up, so only character handlers of
            // the text part see these keys.
            wxKeyEvent event(wxEVT_CHAR);
            event.m_keyCode = key;
            picker->GetTextPart()->ProcessWindowEvent(event);
        }
    }
};

// Answers one message of Save after checking its texts and the page shown.
class ExpectSaveMessage : public wxExpectModalBase<wxMessageDialog, ExpectSaveMessage> {
public:
    // A negative pageWhileShown skips the page check, for messages that may be shown on any page.
    ExpectSaveMessage(TestSchedulesDialog& editor, wxString caption, wxString message, int pageWhileShown)
        : editor(editor), caption(std::move(caption)), message(std::move(message)), page(pageWhileShown)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetCaption(), caption);
        EXPECT_EQ(box->GetMessage(), message);
        if (page >= 0) {
            EXPECT_EQ(editor.GetSelectedPage(), page) << message;
        }
        // Each message is closed with OK, after which Save returns to the open editor.
        return wxID_OK;
    }

    TestSchedulesDialog& editor;
    wxString caption;
    wxString message;
    int page;
};

// A schedule whose Full part runs weekly, once a day, at 21:15. It has two job days, so the test
// can see which one a weekly part keeps.
Schedule Weekly()
{
    Schedule schedule;
    schedule.SetTitle("Weekly");
    schedule.SetDescription("Fridays");
    SchedulePart& full = schedule.GetFull();
    full.enabled = full.weekly = full.onceDaily = true;
    full.startTime = {21, 15, 0};
    full.jobDays = {"Monday", "Friday"};
    return schedule;
}

class SchedulesDialogTest : public quorvel::test::DialogTest {};

}  // namespace

TEST_F(SchedulesDialogTest, ANewScheduleOpensOnBasicsWithEveryDayOnEachPage)
{
    Schedule schedule;
    std::vector<Schedule> schedules;
    TestSchedulesDialog editor(nullptr, &schedule, false, &schedules);
    editor.Refresh();
    EXPECT_EQ(editor.GetTitle(), "New Schedule: \"\"");
    EXPECT_EQ(editor.GetSelectedPage(), 0);
    // Kinds 0, 1 and 2 are the Full, Incremental and Differential parts, as the other tests use
    // them.
    for (int kind = 0; kind < 3; ++kind) {
        auto fields = editor.Fields(kind);
        EXPECT_FALSE(fields.enableCheck->GetValue());
        EXPECT_TRUE(fields.everyDayCheck->GetValue());
        EXPECT_FALSE(fields.everyDayCheck->IsEnabled());
        EXPECT_EQ(fields.onceAWeekDayRadio->GetSelection(), 0);
        EXPECT_EQ(fields.certainDaysFrequencyRadio->GetSelection(), 0);
        // A new part starts with noon in its first time picker.
        EXPECT_EQ(editor.Pickers(kind).time[0]->GetTime(), (TimeOfDay{12, 0, 0}));
    }
    // The window title follows the title field only after the update-UI pass.
    editor.m_titleText->SetValue("Nightly");
    editor.Refresh();
    EXPECT_EQ(editor.GetTitle(), "New Schedule: \"Nightly\"");
}

TEST_F(SchedulesDialogTest, AWeeklyPartOpensOnItsLastDayAndIsStoredWithItAlone)
{
    Schedule schedule = Weekly();
    std::vector<Schedule> schedules = {schedule};
    TestSchedulesDialog editor(nullptr, &schedule, true, &schedules);
    editor.Refresh();
    EXPECT_EQ(editor.GetTitle(), "Editing Schedule: \"Weekly\"");
    // Selection 5 is Friday, the later of the two stored days.
    EXPECT_EQ(editor.Fields(0).onceAWeekDayRadio->GetSelection(), 5);
    EXPECT_EQ(editor.Pickers(0).time[OnceAWeekGroup]->GetHour(true), 21);
    // Saving under its own title passes the duplicate test.
    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_buttonSizerSave); }), wxID_OK);
    // Saving a weekly part keeps only the day that was shown, dropping Monday.
    EXPECT_EQ(schedule.GetFull().jobDays, (std::vector<wxString>{"Friday"}));
    EXPECT_TRUE(schedule.GetFull().weekly);
    // The Incremental part, never touched, stays disabled with no days.
    EXPECT_FALSE(schedule.GetIncremental().enabled);
    EXPECT_TRUE(schedule.GetIncremental().jobDays.empty());
}

TEST_F(SchedulesDialogTest, ValuesTypedAndTickedAreStoredAndShownAgain)
{
    Schedule schedule;
    std::vector<Schedule> schedules;
    TestSchedulesDialog editor(nullptr, &schedule, false, &schedules);
    editor.Refresh();
    editor.m_titleText->SetValue("Workdays");
    editor.m_descriptionText->SetValue("Every workday evening");
    auto differential = editor.Fields(2);
    editor.Click(differential.enableCheck);
    // Choosing certain days clears Every Day and ticks Sunday, so the choice always has a day.
    editor.Click(differential.certainDaysCheck);
    EXPECT_FALSE(differential.everyDayCheck->GetValue());
    EXPECT_TRUE(differential.sundayCheck->GetValue());  // a certain-days choice needs a day
    // Clearing the last ticked day ticks Sunday again.
    editor.Click(differential.sundayCheck);
    EXPECT_TRUE(differential.sundayCheck->GetValue());
    editor.Click(differential.mondayCheck);
    editor.Click(differential.fridayCheck);
    // Sunday can be cleared only once Monday and Friday are ticked.
    editor.Click(differential.sundayCheck);
    EXPECT_FALSE(differential.sundayCheck->GetValue());
    // Repeat frequency 1 enables the interval picker; the refresh makes that visible before it is
    // typed into.
    differential.certainDaysFrequencyRadio->SetSelection(1);
    editor.Refresh();
    EXPECT_TRUE(editor.Pickers(2).interval[CertainDaysGroup]->GetTextPart()->IsEnabled());
    editor.Type(editor.Pickers(2).time[CertainDaysGroup], "18");
    editor.Type(editor.Pickers(2).interval[CertainDaysGroup], "2");

    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_buttonSizerSave); }), wxID_OK);
    const SchedulePart& part = schedule.GetDifferential();
    // The frequency choice 1 is stored as intervals, and onceDaily is off.
    EXPECT_TRUE(part.enabled && part.certainDays && part.intervals && !part.onceDaily);
    EXPECT_EQ(part.jobDays, (std::vector<wxString>{"Monday", "Friday"}));
    // Only the hour was typed, so minutes and seconds stay 0: 18:00:00, and an interval of
    // 2:00:00.
    EXPECT_EQ(part.startTime, (TimeOfDay{18, 0, 0}));
    EXPECT_EQ(part.interval, (TimeOfDay{2, 0, 0}));
    EXPECT_FALSE(schedule.GetFull().enabled);
    EXPECT_EQ(schedule.GetTitle(), "Workdays");

    // Reopening in edit mode must show every stored value again: the days, the frequency and both
    // pickers.
    TestSchedulesDialog again(nullptr, &schedule, true, &schedules);
    again.Refresh();
    auto shown = again.Fields(2);
    EXPECT_TRUE(shown.certainDaysCheck->GetValue());
    EXPECT_TRUE(shown.mondayCheck->GetValue() && shown.fridayCheck->GetValue());
    EXPECT_FALSE(shown.sundayCheck->GetValue());
    EXPECT_EQ(shown.certainDaysFrequencyRadio->GetSelection(), 1);
    EXPECT_EQ(again.Pickers(2).time[CertainDaysGroup]->GetHour(true), 18);
    EXPECT_EQ(again.Pickers(2).interval[CertainDaysGroup]->GetHour(), 2);
}

TEST_F(SchedulesDialogTest, SaveStopsAtTheFirstFailedCheckWithItsMessage)
{
    Schedule other;
    other.SetTitle("Taken");
    std::vector<Schedule> schedules = {other};
    Schedule schedule;
    TestSchedulesDialog editor(nullptr, &schedule, false, &schedules);
    editor.Refresh();
    // The checks below run in this order: duplicate title, repeat interval, description, then at
    // least one enabled backup type.
    const auto save = [&] { Press(editor.m_buttonSizerSave); };

    editor.m_titleText->SetValue("Taken");
    wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Quorvel",
                                            "The schedule title you have entered already belongs to another schedule.",
                                            -1));
    // The title message does not move the editor off its first page.
    EXPECT_EQ(editor.GetSelectedPage(), 0);

    // A repeat without interval on the Incremental page's certain days,
    // whose mode is not ticked: the page is shown before the message.
    editor.m_titleText->SetValue("Mine");
    auto incremental = editor.Fields(1);
    editor.Click(incremental.enableCheck);
    incremental.certainDaysFrequencyRadio->SetSelection(1);
    // Page 2 must be on display while the message is shown.
    wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Quorvel.", "Please select a valid certain days repeat interval.",
                                            2));
    // Returning to frequency 0 clears the interval problem, so the next Save reaches the
    // description check.
    incremental.certainDaysFrequencyRadio->SetSelection(0);

    wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Error: Schedule description empty",
                                            "Enter a schedule description.", -1));
    EXPECT_EQ(editor.GetSelectedPage(), 0);
    EXPECT_EQ(schedule.GetTitle(), "Mine");  // stored before the description was checked

    editor.m_descriptionText->SetValue("Mine too");
    // Unticking Incremental leaves no part enabled, the last check left to fail.
    editor.Click(incremental.enableCheck);
    // The last message is answered inside the modal loop, so IsModal can show the refused Save
    // kept the editor running.
    const int result = RunModal(editor, [&] {
        wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Quorvel",
                                                "Please select at least one(1) backup type to perform.", -1));
        EXPECT_TRUE(editor.IsModal()) << "a refused Save leaves the editor open";
        Press(editor.m_buttonSizerCancel);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(SchedulesDialogTest, AnEditedScheduleKeepsItsOwnTitleAfterARefusedSave)
{
    Schedule schedule = Weekly();
    // Both schedules share the Weekly contents; only the second is renamed to "Other".
    std::vector<Schedule> schedules = {schedule, Weekly()};
    schedules[1].SetTitle("Other");
    TestSchedulesDialog editor(nullptr, &schedule, true, &schedules);
    const auto save = [&] { Press(editor.m_buttonSizerSave); };
    // Refused for its description after the new title was stored.
    editor.m_titleText->SetValue("Renamed");
    editor.m_descriptionText->SetValue("");
    wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Error: Schedule description empty",
                                            "Enter a schedule description.", -1));
    // The refused Save has already stored the new title into the edited schedule.
    ASSERT_EQ(schedule.GetTitle(), "Renamed");

    editor.m_descriptionText->SetValue("Fridays");
    editor.m_titleText->SetValue("Other");
    wxTEST_DIALOG(save(), ExpectSaveMessage(editor, "Quorvel",
                                            "The schedule title you have entered already belongs to another schedule.",
                                            -1));
    // "Weekly" is still the title in schedules[0], yet Save must accept it as this schedule's own
    // title.
    editor.m_titleText->SetValue("Weekly");
    {
        // Its own title is not another schedule's: no message, saved.
        StrictModalHook noMessage(__FILE__, __LINE__, __func__);
        save();
        noMessage.CheckUnmetExpectations();
    }
    // With no modal loop, the return code shows that Save ended the editor with OK.
    EXPECT_EQ(editor.GetReturnCode(), wxID_OK);
    EXPECT_EQ(schedule.GetTitle(), "Weekly");
}

TEST_F(SchedulesDialogTest, CancelEndsWithCancel)
{
    Schedule schedule = Weekly();
    const Schedule before = schedule;
    std::vector<Schedule> schedules = {schedule};
    TestSchedulesDialog editor(nullptr, &schedule, true, &schedules);
    editor.m_titleText->SetValue("Changed");
    EXPECT_EQ(RunModal(editor, [&] { Press(editor.m_buttonSizerCancel); }), wxID_CANCEL);
    // Cancel must leave the schedule equal to its copy, even though the title field was changed.
    EXPECT_TRUE(schedule == before);
}

TEST_F(SchedulesDialogTest, EscapeCancelsAsCancelDoesFromTheTextsAndThePickers)
{
    Schedule schedule = Weekly();
    const Schedule before = schedule;
    std::vector<Schedule> schedules = {schedule};
    // Escape is pressed from the title text on page 0 and from a time picker's text part on page
    // 2.
    for (const int page : {0, 2}) {
        SCOPED_TRACE(page);
        TestSchedulesDialog editor(nullptr, &schedule, true, &schedules);
        editor.m_titleText->SetValue("Changed");
        wxWindow* const focused =
            page == 0 ? static_cast<wxWindow*>(editor.m_titleText) : editor.Pickers(2).time[0]->GetTextPart();
        EXPECT_EQ(RunModal(editor,
                           [&] {
                               // The page is selected first so the focused control is on the page
                               // shown.
                               editor.SelectPage(page);
                               PressEscape(focused);
                           }),
                  wxID_CANCEL);
        EXPECT_TRUE(schedule == before);
    }
}

namespace {

// Tests that type on the display's keyboard.
class SchedulesDialogKeyboard : public SchedulesDialogTest {};

}  // namespace

// The editor of a new schedule opens on its Basics page with the keyboard
// in the title: what the user types first is the title, and the page list's
// type-ahead does not take it.
TEST_F(SchedulesDialogKeyboard, WhatIsTypedAsTheEditorOpensIsTheTitle)
{
    Schedule schedule;
    std::vector<Schedule> schedules;
    TestSchedulesDialog editor(nullptr, &schedule, false, &schedules);
    // DisplayKeyboard sends keys through the display, so they go to whatever window has the focus,
    // as real typing does.
    quorvel::test::DisplayKeyboard keyboard;
    const int result = RunModal(editor, [&] {
        // Typing starts only once the editor is active and the title field holds the focus; on a
        // timeout the message names the window that has it.
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil(
            [&] { return editor.IsActive() && wxWindow::FindFocus() == editor.m_titleText; }))
            << "the keyboard is on " << quorvel::test::NameOf(wxWindow::FindFocus());
        // Shift with D gives the capital letter; the other keys come through in lower case.
        keyboard.Type('D', wxMOD_SHIFT);
        for (const int key : {'A', 'I', 'L', 'Y'})
            keyboard.Type(key);
        EXPECT_EQ(editor.m_titleText->GetValue(), "Daily");
        // Still on Basics: the page list's type-ahead did not take the letters.
        EXPECT_EQ(editor.GetSelectedPage(), SchedulesDialog::BasicsPage);
        Press(editor.m_buttonSizerCancel);
    });
    EXPECT_EQ(result, wxID_CANCEL);
}
