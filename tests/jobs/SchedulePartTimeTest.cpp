// The next run of one schedule part, as a table over a fixed "now".
// January 2020: the 6th is a Monday, the 8th a Wednesday, the 12th a Sunday.

#include <gtest/gtest.h>

#include "core/ui/Clock.h"
#include "jobs/SchedulePart.h"
#include "ScheduleTestSupport.h"

using namespace quorvel::test;

namespace {

// Every test here sets the time zone to UTC first, so no clock change falls between now and the
// expected run.
class UtcSchedulePartTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
};

struct Case {
    const char* what;
    SchedulePart part;
    wxDateTime now;
    wxDateTime expected;
};

void ExpectNextTimes(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the row's description to any failure inside this iteration.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(c.part.GetNextBackupTime(c.now)), Text(c.expected));
    }
}

}  // namespace

// The run must be strictly after now, with milliseconds dropped. So 08:00:00.500 counts as exactly
// due and moves to the next day, while 07:59:59.900 still gets today's 08:00.
TEST_F(UtcSchedulePartTest, DailyOnceRunsAtTheStartTimeStrictlyAfterNow)
{
    const SchedulePart eight = Daily({8, 0, 0});
    ExpectNextTimes({
        {"a second before", eight, At(2020, 1, 8, 7, 59, 59), At(2020, 1, 8, 8, 0, 0)},
        {"a second before, with milliseconds", eight, At(2020, 1, 8, 7, 59, 59, 900), At(2020, 1, 8, 8, 0, 0)},
        {"exactly due", eight, At(2020, 1, 8, 8, 0, 0), At(2020, 1, 9, 8, 0, 0)},
        {"exactly due, milliseconds dropped", eight, At(2020, 1, 8, 8, 0, 0, 500), At(2020, 1, 9, 8, 0, 0)},
        {"late evening", eight, At(2020, 1, 8, 23, 0, 0), At(2020, 1, 9, 8, 0, 0)},
        {"last day of the year", eight, At(2019, 12, 31, 9, 0, 0), At(2020, 1, 1, 8, 0, 0)},
        {"midnight start", Daily({0, 0, 0}), At(2020, 1, 8, 0, 0, 0), At(2020, 1, 9, 0, 0, 0)},
    });
}

TEST_F(UtcSchedulePartTest, DailyRepeatsOnTodaysDateThenMovesToTomorrowsStart)
{
    // Runs fall at 08, 13, 18 and 23. The next step would be 04:00 on the next date, so the day
    // ends and tomorrow starts at 08:00. With start 20 and interval 6, the second run would
    // already be on the next date. With a 7-second interval from midnight, runs fall at 0, 7, 14
    // and 21 seconds, so 20 s gives 21 s.
    const SchedulePart everyFiveHours = Daily({8, 0, 0}, {5, 0, 0});
    ExpectNextTimes({
        {"before the first run", everyFiveHours, At(2020, 1, 8, 7, 0, 0), At(2020, 1, 8, 8, 0, 0)},
        {"exactly at the start", everyFiveHours, At(2020, 1, 8, 8, 0, 0), At(2020, 1, 8, 13, 0, 0)},
        {"between runs", everyFiveHours, At(2020, 1, 8, 18, 0, 30), At(2020, 1, 8, 23, 0, 0)},
        {"exactly at the last run", everyFiveHours, At(2020, 1, 8, 23, 0, 0), At(2020, 1, 9, 8, 0, 0)},
        {"month end", everyFiveHours, At(2020, 1, 31, 23, 30, 0), At(2020, 2, 1, 8, 0, 0)},
        {"leap day", everyFiveHours, At(2020, 2, 28, 23, 30, 0), At(2020, 2, 29, 8, 0, 0)},
        {"next run would fall on the next date", Daily({20, 0, 0}, {6, 0, 0}), At(2020, 1, 8, 20, 0, 1),
         At(2020, 1, 9, 20, 0, 0)},
        {"odd interval", Daily({0, 0, 0}, {0, 0, 7}), At(2020, 1, 8, 0, 0, 20), At(2020, 1, 8, 0, 0, 21)},
        {"zero interval, before the start", DailyWithZeroInterval({8, 0, 0}), At(2020, 1, 8, 7, 0, 0),
         At(2020, 1, 8, 8, 0, 0)},
        {"zero interval ends the day at once", DailyWithZeroInterval({8, 0, 0}), At(2020, 1, 8, 9, 0, 0),
         At(2020, 1, 9, 8, 0, 0)},
    });
}

TEST_F(UtcSchedulePartTest, ChosenDaysRunInAMondayToSundayWeek)
{
    // The week runs Monday 6 to Sunday 12, so a Sunday asks for Monday 13. Saturday-and-Tuesday
    // from Monday noon gives Tuesday 7. Friday chosen twice still advances one week, and Tuesday
    // 31 December moves to Wednesday 1 January.
    const SchedulePart monWed = CertainDays({"Monday", "Wednesday"}, {10, 0, 0});
    ExpectNextTimes({
        {"chosen day, before the start", monWed, At(2020, 1, 8, 9, 0, 0), At(2020, 1, 8, 10, 0, 0)},
        {"chosen day, exactly at the start", monWed, At(2020, 1, 8, 10, 0, 0), At(2020, 1, 13, 10, 0, 0)},
        {"Sunday ends the week", monWed, At(2020, 1, 12, 9, 0, 0), At(2020, 1, 13, 10, 0, 0)},
        {"Sunday, last second of the week", monWed, At(2020, 1, 12, 23, 59, 59), At(2020, 1, 13, 10, 0, 0)},
        {"Monday, first second of the week", monWed, At(2020, 1, 6, 0, 0, 0), At(2020, 1, 6, 10, 0, 0)},
        {"day between", monWed, At(2020, 1, 7, 12, 0, 0), At(2020, 1, 8, 10, 0, 0)},
        {"after the last chosen day", monWed, At(2020, 1, 9, 12, 0, 0), At(2020, 1, 13, 10, 0, 0)},
        {"Sunday chosen, asked on Monday", CertainDays({"Sunday"}, {10, 0, 0}), At(2020, 1, 6, 12, 0, 0),
         At(2020, 1, 12, 10, 0, 0)},
        {"days chosen out of order", CertainDays({"Saturday", "Tuesday"}, {10, 0, 0}), At(2020, 1, 6, 12, 0, 0),
         At(2020, 1, 7, 10, 0, 0)},
        {"a day chosen twice", CertainDays({"Friday", "Friday"}, {10, 0, 0}), At(2020, 1, 10, 10, 0, 0),
         At(2020, 1, 17, 10, 0, 0)},
        {"across the year's end", monWed, At(2019, 12, 31, 12, 0, 0), At(2020, 1, 1, 10, 0, 0)},
    });
}

TEST_F(UtcSchedulePartTest, ChosenDaysWithRepeatsEndTheDayAtTheNextChosenDay)
{
    // On Wednesday 8 the runs fall at 10, 14, 18 and 22. After 22 the next step would cross
    // midnight, so the next run is the next chosen day, Monday 13 at 10:00.
    const SchedulePart monWed = CertainDays({"Monday", "Wednesday"}, {10, 0, 0}, {4, 0, 0});
    ExpectNextTimes({
        {"chosen day, before the start", monWed, At(2020, 1, 8, 9, 0, 0), At(2020, 1, 8, 10, 0, 0)},
        {"chosen day, exactly at the start", monWed, At(2020, 1, 8, 10, 0, 0), At(2020, 1, 8, 14, 0, 0)},
        {"after the last repetition", monWed, At(2020, 1, 8, 22, 0, 0), At(2020, 1, 13, 10, 0, 0)},
        {"day not chosen", monWed, At(2020, 1, 7, 9, 0, 0), At(2020, 1, 8, 10, 0, 0)},
        {"day not chosen, Sunday", monWed, At(2020, 1, 12, 23, 0, 0), At(2020, 1, 13, 10, 0, 0)},
    });
}

TEST_F(UtcSchedulePartTest, WeeklyRunsOnItsDay)
{
    const SchedulePart sunday = Weekly("Sunday", {18, 0, 0});
    ExpectNextTimes({
        {"asked on Monday", sunday, At(2020, 1, 6, 9, 0, 0), At(2020, 1, 12, 18, 0, 0)},
        {"asked on the day, before", sunday, At(2020, 1, 12, 17, 59, 59), At(2020, 1, 12, 18, 0, 0)},
        {"asked on the day, exactly", sunday, At(2020, 1, 12, 18, 0, 0), At(2020, 1, 19, 18, 0, 0)},
        {"Monday part asked on Sunday", Weekly("Monday", {0, 0, 0}), At(2020, 1, 12, 23, 0, 0),
         At(2020, 1, 13, 0, 0, 0)},
    });
}

// A default wxDateTime is invalid, so each row expects no next time.
TEST_F(UtcSchedulePartTest, PartsWithoutAUsableModeHaveNoNextTime)
{
    SchedulePart noMode = Daily({8, 0, 0});
    noMode.daily = false;
    SchedulePart noFrequency = Daily({8, 0, 0});
    noFrequency.onceDaily = false;
    SchedulePart noDays = CertainDays({}, {8, 0, 0});
    SchedulePart noDaysRepeated = CertainDays({}, {8, 0, 0}, {1, 0, 0});
    // Hour 24 is outside the range of a start time.
    SchedulePart badStart = Daily({24, 0, 0});
    // Only full, capitalised names as in "Monday" match a day: "monday" and "Mon" match none,
    // leaving no chosen days.
    SchedulePart onlyWrongNames = CertainDays({"monday", "Mon"}, {8, 0, 0});
    const wxDateTime now = At(2020, 1, 8, 9, 0, 0);
    ExpectNextTimes({
        {"default part", SchedulePart(), now, wxDateTime()},
        {"no mode", noMode, now, wxDateTime()},
        {"mode without frequency", noFrequency, now, wxDateTime()},
        {"chosen days without days", noDays, now, wxDateTime()},
        {"chosen days without days, repeated", noDaysRepeated, now, wxDateTime()},
        {"start hour out of range", badStart, now, wxDateTime()},
        {"day names not accepted", onlyWrongNames, now, wxDateTime()},
    });
    EXPECT_FALSE(noDays.GetNextJobDayTime(now).IsValid());
}

TEST_F(UtcSchedulePartTest, TheEnabledFlagIsLeftToTheJob)
{
    SchedulePart switchedOff = Daily({8, 0, 0});
    switchedOff.enabled = false;
    // A switched-off part still reports its next time; deciding whether to use it is left to the
    // job.
    EXPECT_EQ(Text(switchedOff.GetNextBackupTime(At(2020, 1, 8, 7, 0, 0))), Text(At(2020, 1, 8, 8, 0, 0)));
}

TEST_F(UtcSchedulePartTest, IsDueTodayFollowsTheChosenDays)
{
    const SchedulePart monWed = CertainDays({"Monday", "Wednesday"}, {10, 0, 0});
    // A chosen day is due from 00:00:00 to 23:59:59; a daily part is due on any day, Sunday
    // included.
    EXPECT_TRUE(monWed.IsDueToday(At(2020, 1, 6, 0, 0, 0)));
    EXPECT_TRUE(monWed.IsDueToday(At(2020, 1, 8, 23, 59, 59)));
    EXPECT_FALSE(monWed.IsDueToday(At(2020, 1, 7, 12, 0, 0)));
    EXPECT_FALSE(monWed.IsDueToday(At(2020, 1, 12, 12, 0, 0)));
    EXPECT_TRUE(Daily({8, 0, 0}).IsDueToday(At(2020, 1, 12, 12, 0, 0)));
}

TEST_F(UtcSchedulePartTest, TheClockSuppliesNowWhenNoneIsGiven)
{
    FixedClock clock(At(2020, 1, 8, 9, 0, 0));
    // The overloads without an argument take now from the installed clock; Set moves it, and at
    // 10:00 exactly Wednesday's run is past, so Monday 13 follows.
    Installed<Clock> installed(clock);
    const SchedulePart monWed = CertainDays({"Monday", "Wednesday"}, {10, 0, 0});
    EXPECT_EQ(Text(monWed.GetNextBackupTime()), Text(At(2020, 1, 8, 10, 0, 0)));
    EXPECT_EQ(Text(monWed.GetNextJobDayTime()), Text(At(2020, 1, 8, 10, 0, 0)));
    EXPECT_TRUE(monWed.IsDueToday());
    clock.Set(At(2020, 1, 8, 10, 0, 0));
    EXPECT_EQ(Text(monWed.GetNextBackupTime()), Text(At(2020, 1, 13, 10, 0, 0)));
}

// Europe/Berlin, 2020: summer time began on Sunday 29 March (02:00 -> 03:00)
// and ended on Sunday 25 October (03:00 -> 02:00).
class BerlinSchedulePartTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("Europe/Berlin"); }
};

TEST_F(BerlinSchedulePartTest, FixedStepsShiftTheRunOnDaysTheClockChanges)
{
    // The next day's run is today's start plus 24 elapsed hours. 28 March 08:00 CET plus 24 hours
    // is 29 March 09:00 CEST, and 24 October 08:00 CEST plus 24 hours is 25 October 07:00 CET.
    // Today's own start, and repeats counted from it, stay calendar or elapsed times as the rows
    // show: 00:00 CET plus 5 hours is 06:00 CEST.
    ExpectNextTimes({
        {"daily, spring change before the run", Daily({8, 0, 0}), At(2020, 3, 28, 9, 0, 0), At(2020, 3, 29, 9, 0, 0)},
        {"daily, autumn change before the run", Daily({8, 0, 0}), At(2020, 10, 24, 9, 0, 0), At(2020, 10, 25, 7, 0, 0)},
        {"daily, asked on the day after the change", Daily({8, 0, 0}), At(2020, 3, 29, 7, 0, 0),
         At(2020, 3, 29, 8, 0, 0)},
        {"chosen day, spring change in the week", Weekly("Monday", {8, 0, 0}), At(2020, 3, 23, 9, 0, 0),
         At(2020, 3, 30, 9, 0, 0)},
        {"repeats are fixed lengths", Daily({0, 0, 0}, {5, 0, 0}), At(2020, 3, 29, 0, 0, 0),
         At(2020, 3, 29, 6, 0, 0)},
        {"start in the skipped hour", Daily({2, 30, 0}), At(2020, 3, 29, 1, 0, 0), At(2020, 3, 29, 3, 30, 0)},
    });
}

TEST_F(BerlinSchedulePartTest, SundayIsTheLastDayOfTheWeek)
{
    // Only a change of the clock shows which week a day is taken from: a day
    // of the current week is a calendar date, a day of the week before is
    // moved on by 168 hours. Monday 23 to Sunday 29 March is one week.
    const SchedulePart sunday = Weekly("Sunday", {18, 0, 0});
    // Monday 23 at 18:00 CET plus 168 hours is Monday 30 at 19:00 CEST. Asked on Monday 30 itself,
    // that day is in the current week, so it keeps its calendar 18:00.
    ExpectNextTimes({
        {"asked on Monday", sunday, At(2020, 3, 23, 9, 0, 0), At(2020, 3, 29, 18, 0, 0)},
        {"asked on the Sunday itself", sunday, At(2020, 3, 29, 9, 0, 0), At(2020, 3, 29, 18, 0, 0)},
        {"asked on the Monday after", Weekly("Monday", {18, 0, 0}), At(2020, 3, 30, 9, 0, 0),
         At(2020, 3, 30, 18, 0, 0)},
        {"Monday asked on the Sunday", Weekly("Monday", {18, 0, 0}), At(2020, 3, 29, 9, 0, 0),
         At(2020, 3, 30, 19, 0, 0)},
    });
}

TEST_F(BerlinSchedulePartTest, AChosenDayIsNeverPlacedBeforeNow)
{
    // Monday 19 October 00:30 plus 168 hours is Sunday 25 October 23:30
    // once the clock went back; at 23:45 that is already past, so the run
    // moves on by another week.
    const SchedulePart monday = Weekly("Monday", {0, 30, 0});
    const wxDateTime now = At(2020, 10, 25, 23, 45, 0);
    const wxDateTime next = monday.GetNextBackupTime(now);
    // The strict comparison is the point: 25 October 23:30 is already past at 23:45, so a further
    // 168 hours gives 1 November 23:30.
    EXPECT_TRUE(next > now) << Text(next);
    EXPECT_EQ(Text(next), Text(At(2020, 11, 1, 23, 30, 0)));
}

TEST_F(BerlinSchedulePartTest, StartTimesAreNotChangedByTheDateTheyWereMadeOn)
{
    // Made at a moment of the day whose clock skips 02:00-03:00.
    FixedClock clock(At(2020, 3, 29, 1, 59, 0));
    Installed<Clock> installed(clock);
    SchedulePart part;
    part.SetHour(2);
    part.SetMinute(30);
    part.SetSecond(0);
    part.SetIntervalHour(2);
    part.SetIntervalMinute(30);
    part.SetIntervalSecond(0);
    EXPECT_EQ(part.GetHour(), 2);
    EXPECT_EQ(part.GetMinute(), 30);
    EXPECT_EQ(part.GetIntervalHour(), 2);
    EXPECT_EQ(part.GetIntervalMinute(), 30);

    // Both flags are needed for a usable mode, as the rows without them show.
    part.daily = true;
    part.onceDaily = true;
    EXPECT_EQ(Text(part.GetNextBackupTime(At(2020, 4, 1, 0, 0, 0))), Text(At(2020, 4, 1, 2, 30, 0)));
}
