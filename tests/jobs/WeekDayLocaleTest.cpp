// Day names are stored in job files; they must read and write the same
// whatever the process's locale.

#include <gtest/gtest.h>

#include <string>

#include <wx/datetime.h>

#include "jobs/Job.h"
#include "jobs/ScheduleCalculator.h"
#include "ScheduleTestSupport.h"
#include "support/LocaleScope.h"

using namespace quorvel::test;

namespace {

void ExpectEnglishDayNames()
{
    const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(WeekDayName(day), names[day]);
        EXPECT_EQ(WeekDayNumber(names[day]), day);
    }
    SchedulePart part = CertainDays({"Monday"}, {10, 0, 0});
    ASSERT_EQ(part.jobDays.size(), 1u);
    // 6 January 2020 is a Monday.
    EXPECT_TRUE(part.IsDueToday(At(2020, 1, 6, 12, 0, 0)));
    EXPECT_EQ(Text(part.GetNextBackupTime(At(2020, 1, 5, 12, 0, 0))), Text(At(2020, 1, 6, 10, 0, 0)));
}

}  // namespace

TEST(WeekDayLocaleTest, DayNamesDoNotFollowTheLocale)
{
    UseTimeZone("UTC");
    int tried = 0;
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
        LocaleScope scope(locale);
        if (!scope.IsActive())
            continue;
        SCOPED_TRACE(locale);
        ++tried;
        ExpectEnglishDayNames();
    }
    if (tried == 0)
        GTEST_SKIP() << "no locale besides C is installed";
}

TEST(WeekDayLocaleTest, ALocaleWithOtherDayNamesIsReallyInEffect)
{
    // Shows that the test above would notice localised names: the
    // toolkit's own day names do change with a German locale.
    LocaleScope scope("de_DE.UTF-8");
    if (!scope.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(wxDateTime::GetWeekDayName(wxDateTime::Mon), "Montag");
    ExpectEnglishDayNames();
}
