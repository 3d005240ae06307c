/*
 * Tests ApplyScheduleTick, which applies a click on one row's tick in a list of schedule rows
 * matched to schedules by title. Ticking a row unticks every other ticked row that has a schedule
 * and disables that schedule, and the call returns those rows' indices. Unticking disables the
 * row's own schedule.
 */
#include <gtest/gtest.h>

#include "core/ui/ScheduleTicks.h"

namespace {

Schedule Titled(const wxString& title, bool enabled)
{
    Schedule schedule;
    schedule.SetTitle(title);
    schedule.SetEnabled(enabled);
    return schedule;
}

}  // namespace

TEST(ScheduleTicksTest, TickingARowUnticksAndDisablesTheOthers)
{
    std::vector<Schedule> schedules = {Titled("Nightly", true), Titled("Weekly", false), Titled("Hourly", false)};
    std::vector<ScheduleRowTick> rows = {{true, "Nightly"}, {false, "Weekly"}, {false, "Hourly"}};
    rows[2].ticked = true;
    // Ticking row 2 unticks row 0 and disables Nightly.
    EXPECT_EQ(ApplyScheduleTick(rows, schedules, 2), (std::vector<std::size_t>{0}));
    EXPECT_FALSE(rows[0].ticked);
    EXPECT_TRUE(rows[2].ticked);
    EXPECT_FALSE(schedules[0].enabled);
    // The ticked row's schedule is enabled when the job is saved, not here.
    EXPECT_FALSE(schedules[2].enabled);
    int ticked = 0;
    for (const ScheduleRowTick& row : rows)
        ticked += row.ticked;
    EXPECT_EQ(ticked, 1);
}

TEST(ScheduleTicksTest, UntickingDisablesTheRowsSchedule)
{
    std::vector<Schedule> schedules = {Titled("Nightly", true)};
    std::vector<ScheduleRowTick> rows = {{false, "Nightly"}};
    EXPECT_TRUE(ApplyScheduleTick(rows, schedules, 0).empty());
    EXPECT_FALSE(schedules[0].enabled);
}

TEST(ScheduleTicksTest, ARowWithoutAScheduleKeepsItsTick)
{
    std::vector<Schedule> schedules = {Titled("Nightly", false)};
    std::vector<ScheduleRowTick> rows = {{true, "Gone"}, {true, "Nightly"}};
    // Gone names no schedule, so its tick is left alone; an index past the rows changes nothing.
    EXPECT_TRUE(ApplyScheduleTick(rows, schedules, 1).empty());
    EXPECT_TRUE(rows[0].ticked);
    EXPECT_TRUE(ApplyScheduleTick(rows, schedules, 7).empty());
}
