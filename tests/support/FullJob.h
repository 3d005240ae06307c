/*
 * Builds one job through its setters, with non-ASCII text, tabs and newlines, filters, excluded
 * paths, actions and two schedules whose three parts each differ. It then compares two jobs getter
 * by getter. Schedules are first checked for the same count and then compared pairwise with their
 * own equality.
 */
#pragma once

// A job with every field that a job file carries set to something other
// than its default, and the field-by-field comparison of two such jobs.

#include <gtest/gtest.h>

#include <vector>

#include <wx/string.h>

#include "jobs/Job.h"

namespace quorvel::test {

// Sets every flag and both times of the part from the arguments. The flags come in the order of
// the fields they set.
inline SchedulePart MakePart(bool enabled, bool daily, bool certainDays, bool weekly, bool onceDaily,
                      bool intervals, TimeOfDay start, TimeOfDay interval,
                      const std::vector<wxString>& days)
{
    SchedulePart part;
    part.enabled = enabled;
    part.daily = daily;
    part.certainDays = certainDays;
    part.weekly = weekly;
    part.onceDaily = onceDaily;
    part.intervals = intervals;
    part.startTime = start;
    part.interval = interval;
    // Days are added one at a time through AddJobDay, in the order given.
    for (const wxString& day : days)
        part.AddJobDay(day);
    return part;
}

inline Schedule MakeSchedule(const wxString& title, const wxString& description, bool enabled)
{
    Schedule schedule;
    schedule.SetTitle(title);
    schedule.SetDescription(description);
    schedule.SetEnabled(enabled);
    return schedule;
}

// A job with every field of the file set to something other than its default.
inline Job FullJob()
{
    Job job;
    // FromUTF8 turns the literal's UTF-8 bytes into these characters whatever the locale, and the
    // "&" and parentheses stay as text.
    job.SetTitle(wxString::FromUTF8("Photos & Raw (2016) é"));
    // The description holds a newline, a tab and characters outside Latin script.
    job.SetDescription(wxString::FromUTF8("Line one\nline two\twith a tab, é and 日本"));
    job.SetSource("/home/user/Photos");
    job.SetDestination("/media/backup/");
    job.SetCompressionLevel(7);
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    job.SetUseVss(true);
    job.SetIncludedFileFilter(".jpg,.raw");
    // This filter separates its entries with ", " while the included one uses ",", so both
    // spellings are carried.
    job.SetExcludedFileFilter(".tmp, .bak");
    job.AddExcludedFile("/home/user/Photos/thumbs.db");
    // This excluded path contains a space.
    job.AddExcludedFile("/home/user/Photos/a b.txt");
    job.AddExcludedFolder("/home/user/Photos/cache/");
    job.AddPreBackupAction("action: command:/usr/bin/sync -qvsource");
    job.AddPostBackupAction("action: job:Other");
    job.AddPostBackupAction("action: shutdown");

    Schedule nightly = MakeSchedule("Nightly", "Every night", true);
    // The three parts of this schedule use different flag combinations, times and day lists, so
    // mixing up two parts changes the job.
    nightly.full = MakePart(true, true, false, false, true, false, {2, 30, 15}, {0, 0, 0},
                            {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"});
    nightly.incremental =
        MakePart(true, false, true, false, false, true, {8, 5, 0}, {1, 45, 30}, {"Tuesday", "Thursday"});
    nightly.differential = MakePart(true, false, false, true, true, false, {23, 59, 59}, {0, 0, 1}, {"Friday"});
    job.AddSchedule(nightly);

    // This schedule is disabled and has an empty description. Two of its parts are disabled but
    // still carry non-default times.
    Schedule weekend = MakeSchedule("Weekend", "", false);
    weekend.full = MakePart(false, false, false, false, false, false, {0, 0, 0}, {12, 0, 0}, {});
    weekend.incremental = MakePart(false, false, false, false, false, false, {13, 14, 15}, {0, 1, 0}, {});
    weekend.differential = MakePart(true, true, false, false, false, true, {6, 0, 0}, {0, 30, 0}, {"Sunday"});
    job.AddSchedule(weekend);
    return job;
}

// Every field that the job file carries.
inline void ExpectSameFileFields(const Job& expected, const Job& actual)
{
    EXPECT_EQ(expected.GetTitle(), actual.GetTitle());
    EXPECT_EQ(expected.GetDescription(), actual.GetDescription());
    EXPECT_EQ(expected.GetSource(), actual.GetSource());
    EXPECT_EQ(expected.GetDestination(), actual.GetDestination());
    EXPECT_EQ(expected.GetCompressionLevel(), actual.GetCompressionLevel());
    EXPECT_EQ(expected.GetDataType(), actual.GetDataType());
    EXPECT_EQ(expected.GetComparisonMode(), actual.GetComparisonMode());
    EXPECT_EQ(expected.GetUseVss(), actual.GetUseVss());
    EXPECT_EQ(expected.GetIncludedFileFilter(), actual.GetIncludedFileFilter());
    EXPECT_EQ(expected.GetExcludedFileFilter(), actual.GetExcludedFileFilter());
    EXPECT_EQ(expected.GetExcludedFiles(), actual.GetExcludedFiles());
    EXPECT_EQ(expected.GetExcludedFolders(), actual.GetExcludedFolders());
    EXPECT_EQ(expected.GetPreBackupActions(), actual.GetPreBackupActions());
    EXPECT_EQ(expected.GetPostBackupActions(), actual.GetPostBackupActions());
    // ASSERT_EQ returns from this function when the counts differ, so the loop below never indexes
    // past the shorter list.
    ASSERT_EQ(expected.GetSchedules().size(), actual.GetSchedules().size());
    for (size_t i = 0; i < expected.GetSchedules().size(); ++i)
        EXPECT_TRUE(expected.GetSchedules()[i] == actual.GetSchedules()[i]) << "schedule " << i;
}

}  // namespace quorvel::test
