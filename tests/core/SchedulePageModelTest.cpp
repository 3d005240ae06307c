/*
 * Tests KindPageState, the state of one backup kind's schedule page, as it loads from a
 * SchedulePart, stays consistent through ClickMode and Update, and stores back. Also tests the
 * ordered save checks over title, description and the three kind pages, and the title clash check.
 * Part builds an enabled SchedulePart with fixed start and interval times so that loads and stores
 * can be compared. The per-group arrays hold one value per group: every day, certain days, once a
 * week. Days run from Sunday at 0 to Saturday at 6.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/ui/SchedulePageModel.h"

namespace {

// All five mode flags come from the caller; the fixed times {7, 8, 9} and {1, 30, 0} show which
// fields a load or store keeps.
SchedulePart Part(bool daily, bool certain, bool weekly, bool once, bool repeat, std::vector<wxString> days = {})
{
    SchedulePart part;
    part.enabled = true;
    part.daily = daily;
    part.certainDays = certain;
    part.weekly = weekly;
    part.onceDaily = once;
    part.intervals = repeat;
    part.startTime = {7, 8, 9};
    part.interval = {1, 30, 0};
    part.jobDays = days;
    return part;
}

}  // namespace

TEST(SchedulePageModelTest, LoadingShowsTheModeDaysAndFrequency)
{
    // Once a week with Monday and Friday loads Friday, 5 counting from Sunday. Once-daily loads
    // frequency 0, and repeat loads 1, as the next case shows.
    const KindPageState weekly = KindPageState::Load(Part(false, false, true, true, false, {"Monday", "Friday"}));
    EXPECT_TRUE(weekly.modes[OnceAWeekGroup]);
    EXPECT_EQ(weekly.weekday, 5);
    EXPECT_EQ(weekly.frequency[OnceAWeekGroup], 0);
    EXPECT_EQ(weekly.start[OnceAWeekGroup], (TimeOfDay{7, 8, 9}));

    const KindPageState certain = KindPageState::Load(Part(false, true, false, false, true, {"Sunday", "Tuesday"}));
    EXPECT_TRUE(certain.days[0]);
    EXPECT_TRUE(certain.days[2]);
    EXPECT_FALSE(certain.days[1]);
    EXPECT_EQ(certain.frequency[CertainDaysGroup], 1);
    EXPECT_EQ(certain.interval[CertainDaysGroup], (TimeOfDay{1, 30, 0}));

    // A certain-days part without days shows Sunday once the page updates.
    KindPageState empty = KindPageState::Load(Part(false, true, false, true, false));
    empty.Update();
    EXPECT_TRUE(empty.days[0]);

    // A part without a mode shows every day, its pickers at their defaults.
    KindPageState none = KindPageState::Load(SchedulePart());
    none.Update();
    EXPECT_TRUE(none.modes[EveryDayGroup]);
    EXPECT_EQ(none.start[EveryDayGroup], (TimeOfDay{12, 0, 0}));
    // A default part is disabled, so its page loads disabled even though Update picked a mode.
    EXPECT_FALSE(none.enabled);
}

TEST(SchedulePageModelTest, UpdateKeepsThePageConsistent)
{
    KindPageState page;
    page.enabled = true;
    // ClickMode ticks the certain-days box; a frequency of 1 means repeat, set here in every
    // group.
    page.ClickMode(CertainDaysGroup, true);
    page.days[3] = true;
    page.frequency = {1, 1, 1};
    page.Update();
    EXPECT_TRUE(page.days[3]);
    // Clicking the ticked box leaves none until the update ticks every day,
    // which clears the days.
    page.ClickMode(CertainDaysGroup, false);
    EXPECT_FALSE(page.modes[CertainDaysGroup]);
    page.Update();
    EXPECT_TRUE(page.modes[EveryDayGroup]);
    EXPECT_EQ(page.days, (std::array<bool, 7>{}));
    // Disabling repeats nothing; enabling again keeps "Once".
    page.enabled = false;
    page.Update();
    // Disabling sets each group's frequency to 0, Once, and enabling again does not bring back the
    // earlier 1.
    EXPECT_EQ(page.frequency, (std::array<int, 3>{0, 0, 0}));
    page.enabled = true;
    page.Update();
    EXPECT_EQ(page.frequency, (std::array<int, 3>{0, 0, 0}));
}

TEST(SchedulePageModelTest, StoringWritesTheShapesTheSchedulerReads)
{
    struct Case {
        const char* name;
        KindPageState page;
        bool daily, certain, weekly, once, repeat;
        std::vector<wxString> days;
    };
    KindPageState everyDay;
    everyDay.enabled = true;
    everyDay.ClickMode(EveryDayGroup, true);
    everyDay.days[2] = true;  // left by no rule, ignored for every day
    KindPageState certain;
    certain.enabled = true;
    certain.ClickMode(CertainDaysGroup, true);
    certain.days = {false, true, false, false, false, true, true};
    certain.frequency[CertainDaysGroup] = 1;
    certain.interval[CertainDaysGroup] = {0, 45, 0};
    KindPageState weekly;
    weekly.enabled = true;
    weekly.ClickMode(OnceAWeekGroup, true);
    weekly.weekday = 5;
    weekly.frequency[OnceAWeekGroup] = 1;
    weekly.interval[OnceAWeekGroup] = {2, 0, 0};
    // Every day stores all seven day names from Sunday and once-daily. Certain days turns ticks 1,
    // 5 and 6 into Monday, Friday and Saturday. Once a week stores only its weekday, 5, as Friday.
    const std::vector<Case> cases = {
        {"every day", everyDay, true, false, false, true, false,
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
        {"certain days", certain, false, true, false, false, true, {"Monday", "Friday", "Saturday"}},
        {"once a week repeated", weekly, false, false, true, false, true, {"Friday"}},
    };
    for (const Case& c : cases) {
        // The part starts with every flag set and two days, so the checks show what Store clears
        // as well as what it sets.
        SchedulePart part = Part(true, true, true, true, true, {"Monday", "Friday"});
        c.page.Store(part);
        EXPECT_TRUE(part.enabled) << c.name;
        EXPECT_EQ(part.daily, c.daily) << c.name;
        EXPECT_EQ(part.certainDays, c.certain) << c.name;
        EXPECT_EQ(part.weekly, c.weekly) << c.name;
        EXPECT_EQ(part.onceDaily, c.once) << c.name;
        EXPECT_EQ(part.intervals, c.repeat) << c.name;
        EXPECT_EQ(part.jobDays, c.days) << c.name;
        EXPECT_TRUE(part.IsUsable()) << c.name;
    }
    SchedulePart stored;
    certain.Store(stored);
    // Store also copies the repeat interval of the stored group.
    EXPECT_EQ(stored.interval, (TimeOfDay{0, 45, 0}));

    // A disabled page clears its flags and days and keeps its times.
    SchedulePart disabled = Part(true, false, false, true, false, {"Monday"});
    KindPageState().Store(disabled);
    EXPECT_FALSE(disabled.enabled || disabled.daily || disabled.onceDaily || disabled.intervals);
    EXPECT_TRUE(disabled.jobDays.empty());
    EXPECT_EQ(disabled.startTime, (TimeOfDay{7, 8, 9}));
}

TEST(SchedulePageModelTest, SaveChecksRunInOrderWithTheirTexts)
{
    KindPageState enabled;
    enabled.enabled = true;
    enabled.Update();
    // The first page enabled and updated, the other two default: a set that passes every check.
    const std::array<KindPageState, 3> good = {enabled, KindPageState(), KindPageState()};

    EXPECT_FALSE(CheckScheduleSave("Nightly", "Each night", false, good).problem);
    EXPECT_TRUE(CheckScheduleSave("Nightly", "Each night", false, good).storePages);

    // A taken title is reported even with an empty title and description, so this check runs
    // before theirs, and the title is not stored.
    const auto taken = CheckScheduleSave("", "", true, good);
    ASSERT_TRUE(taken.problem);
    EXPECT_EQ(taken.problem->message, "The schedule title you have entered already belongs to another schedule.");
    EXPECT_FALSE(taken.storeTitle);

    // A repeat without interval stops Save even in a group whose mode is
    // not ticked; the incremental certain-days caption ends with a stop.
    std::array<KindPageState, 3> zero = good;
    zero[1].enabled = true;
    zero[1].frequency[CertainDaysGroup] = 1;
    const auto interval = CheckScheduleSave("Nightly", "Each night", false, zero);
    ASSERT_TRUE(interval.problem);
    // Problem pages count the title page as 0, so the second kind page, index 1, is page 2.
    EXPECT_EQ(interval.problem->page, 2);
    EXPECT_EQ(interval.problem->placement, ScheduleSaveProblem::PagePlacement::BeforeMessage);
    EXPECT_EQ(interval.problem->caption, "Quorvel.");
    EXPECT_EQ(interval.problem->message, "Please select a valid certain days repeat interval.");
    // Clearing the second page and setting a repeat on the first gives the every-day message
    // instead.
    zero[1] = KindPageState();
    zero[0].frequency[EveryDayGroup] = 1;
    EXPECT_EQ(CheckScheduleSave("Nightly", "Each night", false, zero).problem->message,
              "Please select a valid every day repeat interval.");

    const auto noTitle = CheckScheduleSave("", "Each night", false, good);
    EXPECT_EQ(noTitle.problem->caption, "Error: No title entered");
    // The missing-title problem shows without the program icon; a slash makes a title invalid.
    EXPECT_FALSE(noTitle.problem->withProgramIcon);
    EXPECT_EQ(CheckScheduleSave("a/b", "x", false, good).problem->caption, "Error: Invalid characters used in title");

    // A job file could not hold them.
    const wxString bell = wxString("a") + wxUniChar(7);
    // Character 7, a bell, is a control character other than a tab or a line break.
    const auto heldTitle = CheckScheduleSave(bell, "Each night", false, good);
    ASSERT_TRUE(heldTitle.problem);
    EXPECT_EQ(heldTitle.problem->caption, "Error: Invalid characters used in title");
    EXPECT_EQ(heldTitle.problem->message,
              "The schedule title can't contain control characters other than tabs and line breaks.");
    EXPECT_EQ(heldTitle.problem->page, 0);
    EXPECT_FALSE(heldTitle.storeTitle);
    const auto heldDescription = CheckScheduleSave("Nightly", bell, false, good);
    ASSERT_TRUE(heldDescription.problem);
    EXPECT_EQ(heldDescription.problem->caption, "Error: Invalid characters used in description");
    EXPECT_EQ(heldDescription.problem->message,
              "The schedule description can't contain control characters other than tabs and line breaks.");
    // The store flags mark what passed before the failing check: here the title passed and the
    // description did not.
    EXPECT_TRUE(heldDescription.storeTitle);
    EXPECT_FALSE(heldDescription.storeDescription);
    // A line break in the description is allowed.
    EXPECT_FALSE(CheckScheduleSave("Nightly", "Each night,\nat ten", false, good).problem);

    const auto noDescription = CheckScheduleSave("Nightly", "", false, good);
    EXPECT_EQ(noDescription.problem->message, "Enter a schedule description.");
    EXPECT_TRUE(noDescription.storeTitle);
    EXPECT_FALSE(noDescription.storeDescription);

    // No kind page enabled: the description passes and is stored, but the pages are not.
    const std::array<KindPageState, 3> noKind = {};
    const auto none = CheckScheduleSave("Nightly", "Each night", false, noKind);
    EXPECT_EQ(none.problem->message, "Please select at least one(1) backup type to perform.");
    EXPECT_EQ(none.problem->placement, ScheduleSaveProblem::PagePlacement::None);
    EXPECT_TRUE(none.storeDescription);
    EXPECT_FALSE(none.storePages);
}

TEST(SchedulePageModelTest, TitleTakenSkipsTheEditedScheduleAndComparesExactly)
{
    // The arguments are the list, the title the edited schedule had, and the new title.
    std::vector<Schedule> schedules(2);
    schedules[0].SetTitle("Nightly");
    schedules[1].SetTitle("Weekly");
    // Keeping the edited schedule's own title is no clash. Another schedule's title is a clash,
    // matched case-sensitively, and an empty former title skips no schedule.
    EXPECT_FALSE(IsScheduleTitleTaken(schedules, "Nightly", "Nightly"));
    EXPECT_TRUE(IsScheduleTitleTaken(schedules, "Nightly", "Weekly"));
    EXPECT_FALSE(IsScheduleTitleTaken(schedules, "Nightly", "weekly"));
    EXPECT_TRUE(IsScheduleTitleTaken(schedules, "", "Nightly"));
}
