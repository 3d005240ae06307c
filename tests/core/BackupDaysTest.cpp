/*
 * Tests BackupDays, which is built from a list of dates and ignores invalid ones. It is queried
 * per month with DaysHeldIn, per calendar day with Holds, and for the span of its dates with
 * Range. The tests also cover DatesOf, BackupsOnDay and CreationTimeText. At builds dates at noon
 * unless a time is given. Catalogue builds a BackupCatalogue from (date, (archive path, kind))
 * pairs.
 */
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <vector>

#include <wx/datetime.h>

#include "core/ui/BackupDays.h"
#include "jobs/Job.h"

namespace {

wxDateTime At(int year, wxDateTime::Month month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return wxDateTime(day, month, year, hour, minute, second);
}

// The pairs may be listed in any order; the catalogue is built from them as an iterator range.
BackupCatalogue Catalogue(const std::vector<std::pair<wxDateTime, std::pair<wxString, wxString>>>& entries)
{
    return BackupCatalogue(entries.begin(), entries.end());
}

}  // namespace

TEST(BackupDaysTest, TheDaysHeldAreThoseOfTheShownMonthOnly)
{
    // The dates cover three backups on one day, both edges of May, the same month a year earlier,
    // and an invalid date that must add nothing.
    const BackupDays days({
        At(2016, wxDateTime::May, 1, 9),
        At(2016, wxDateTime::May, 1, 17, 30, 5),
        At(2016, wxDateTime::May, 1, 23, 59, 59),
        At(2016, wxDateTime::May, 31, 0, 0, 0),
        At(2016, wxDateTime::Apr, 30),
        At(2015, wxDateTime::May, 7),
        At(2016, wxDateTime::Jun, 1),
        wxInvalidDateTime,
    });
    // Only the month and year of the shown date count: May 15 and May 1 at midnight both give {1,
    // 31}.
    const struct {
        wxDateTime shown;
        std::set<int> expected;
    } cases[] = {
        {At(2016, wxDateTime::May, 15), {1, 31}},   // three backups on the 1st give one day
        {At(2016, wxDateTime::May, 1, 0, 0, 0), {1, 31}},
        {At(2016, wxDateTime::Apr, 1), {30}},
        {At(2015, wxDateTime::May, 20), {7}},         // same month, other year
        {At(2016, wxDateTime::Jun, 30), {1}},
        {At(2016, wxDateTime::Jul, 1), {}},           // a month without backups
        {wxInvalidDateTime, {}},
    };
    for (const auto& c : cases) {
        // An invalid date has no ISO text, so its trace reads "invalid" instead.
        SCOPED_TRACE(c.shown.IsValid() ? c.shown.FormatISOCombined() : wxString("invalid"));
        EXPECT_EQ(days.DaysHeldIn(c.shown), c.expected);
    }
}

TEST(BackupDaysTest, OnlyADayThatHoldsABackupIsHeldWhateverItsTime)
{
    // A backup at exactly midnight still belongs to its own calendar day. Holds compares days, not
    // times.
    const BackupDays days({At(2016, wxDateTime::May, 1, 9), At(2016, wxDateTime::May, 3, 0, 0, 0)});
    const struct {
        wxDateTime day;
        bool held;
    } cases[] = {
        {At(2016, wxDateTime::May, 1, 0, 0, 0), true},
        {At(2016, wxDateTime::May, 1, 23, 59, 59), true},
        {At(2016, wxDateTime::May, 2, 9), false},
        {At(2016, wxDateTime::May, 3, 23), true},
        {At(2016, wxDateTime::Apr, 30, 0, 0, 0), false},  // the day before a backup made at midnight
        {At(2016, wxDateTime::Jun, 1, 9), false},
        {At(2017, wxDateTime::May, 1, 9), false},
        {wxInvalidDateTime, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.IsValid() ? c.day.FormatISOCombined() : wxString("invalid"));
        EXPECT_EQ(days.Holds(c.day), c.held);
    }
}

TEST(BackupDaysTest, TheRangeRunsFromADayBeforeTheEarliestToTheLatest)
{
    // The lower bound is the earliest date moved back one day at the same time of day. In 2016 the
    // leap year makes Mar 1 10:15 give Feb 29 10:15. The upper bound is the latest date and time:
    // May 3 20:00, not 08:00.
    const struct {
        std::list<wxDateTime> dates;
        wxDateTime lower;
        wxDateTime upper;
    } cases[] = {
        // given out of order: earliest and latest by full date and time
        {{At(2016, wxDateTime::May, 3, 8), At(2016, wxDateTime::Mar, 1, 10, 15), At(2016, wxDateTime::May, 3, 20)},
         At(2016, wxDateTime::Feb, 29, 10, 15), At(2016, wxDateTime::May, 3, 20)},
        {{At(2016, wxDateTime::Jan, 1, 0, 0, 0)}, At(2015, wxDateTime::Dec, 31, 0, 0, 0),
         At(2016, wxDateTime::Jan, 1, 0, 0, 0)},
        {{wxInvalidDateTime, At(2016, wxDateTime::May, 1, 9)}, At(2016, wxDateTime::Apr, 30, 9),
         At(2016, wxDateTime::May, 1, 9)},
    };
    for (const auto& c : cases) {
        wxDateTime lower;
        wxDateTime upper;
        // ASSERT ends the case if Range fails, since the bounds would then be meaningless.
        ASSERT_TRUE(BackupDays(c.dates).Range(lower, upper));
        EXPECT_EQ(lower.FormatISOCombined(), c.lower.FormatISOCombined());
        EXPECT_EQ(upper.FormatISOCombined(), c.upper.FormatISOCombined());
    }
}

TEST(BackupDaysTest, WithoutDatesThereIsNoRangeAndNoDayHeld)
{
    // A list of only invalid dates counts as no dates at all.
    for (const std::list<wxDateTime>& dates : {std::list<wxDateTime>{}, std::list<wxDateTime>{wxInvalidDateTime}}) {
        const BackupDays days(dates);
        wxDateTime lower;
        wxDateTime upper;
        EXPECT_TRUE(days.IsEmpty());
        EXPECT_FALSE(days.Range(lower, upper));
        // A failed Range leaves the default-constructed bound invalid.
        EXPECT_FALSE(lower.IsValid());
        EXPECT_TRUE(days.DaysHeldIn(wxDateTime::Now()).empty());
        EXPECT_FALSE(days.Holds(wxDateTime::Now()));
    }
}

TEST(BackupDaysTest, TheDatesOfACatalogueComeOldestFirstOnePerBackup)
{
    // The backups are given newest first. DatesOf must yield them oldest first, keeping both May 1
    // times as one date per backup.
    const BackupCatalogue backups = Catalogue({
        {At(2016, wxDateTime::May, 1, 17), {"/b/_i.zip", "Incremental"}},
        {At(2016, wxDateTime::May, 1, 9), {"/b/_f.zip", "Full"}},
        {At(2016, wxDateTime::Apr, 2, 9), {"/b/_f0.zip", "Full"}},
    });
    const std::list<wxDateTime> dates = BackupDays::DatesOf(backups);
    std::vector<wxString> texts;
    for (const wxDateTime& date : dates)
        texts.push_back(date.FormatISOCombined());
    EXPECT_EQ(texts, (std::vector<wxString>{"2016-04-02T09:00:00", "2016-05-01T09:00:00", "2016-05-01T17:00:00"}));
}

TEST(BackupDaysTest, TheRowsOfADayAreItsBackupsInCreationOrder)
{
    // The May 1 backups are listed newest first. The neighbours one second before the day, at the
    // next midnight, a month later and a year earlier must all be left out. The path with a space
    // and a semicolon must pass through unchanged.
    const BackupCatalogue backups = Catalogue({
        {At(2016, wxDateTime::May, 1, 17, 30, 5), {"/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip", "Incremental"}},
        {At(2016, wxDateTime::May, 1, 9, 0, 0), {"/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip", "Full"}},
        {At(2016, wxDateTime::May, 1, 0, 0, 0), {"/dest/Quorvel/Docs/a b;c.zip", "Differential"}},
        {At(2016, wxDateTime::Apr, 30, 23, 59, 59), {"/other/day.zip", "Full"}},
        {At(2016, wxDateTime::May, 2, 0, 0, 0), {"/other/next.zip", "Full"}},
        {At(2016, wxDateTime::Jun, 1, 9, 0, 0), {"/other/month.zip", "Full"}},
        {At(2015, wxDateTime::May, 1, 9, 0, 0), {"/other/year.zip", "Full"}},
    });
    // Each row holds the kind, the CreationTimeText form of the date and the archive path, in
    // creation order.
    const std::vector<BackupRow> expected = {
        {"Differential", "2016-05-01-00:00:00", "/dest/Quorvel/Docs/a b;c.zip"},
        {"Full", "2016-05-01-09:00:00", "/dest/Quorvel/Docs/_fDocs_2016-05-01-09-00-00.zip"},
        {"Incremental", "2016-05-01-17:30:05", "/dest/Quorvel/Docs/_iDocs_2016-05-01-17-30-05.zip"},
    };
    // Any time within the day picks the same rows.
    for (const wxDateTime& day : {At(2016, wxDateTime::May, 1, 0, 0, 0), At(2016, wxDateTime::May, 1, 23, 59, 59)})
        EXPECT_EQ(BackupsOnDay(backups, day), expected);
    EXPECT_TRUE(BackupsOnDay(backups, At(2016, wxDateTime::May, 3)).empty());
    EXPECT_TRUE(BackupsOnDay(backups, wxInvalidDateTime).empty());
}

TEST(BackupDaysTest, CreationTimesReadAsDateDashTwentyFourHourTime)
{
    // The time is 24-hour with zero-padded fields: 13:45:09 and 00:00:00.
    EXPECT_EQ(CreationTimeText(At(2016, wxDateTime::May, 1, 13, 45, 9)), "2016-05-01-13:45:09");
    EXPECT_EQ(CreationTimeText(At(2016, wxDateTime::Dec, 31, 0, 0, 0)), "2016-12-31-00:00:00");
}
