// The texts of a job's row in the job list, and the time its next backup's
// column sorts by.

#include <gtest/gtest.h>

#include "core/Paths.h"
#include "core/ui/SortValue.h"
#include "jobs/Job.h"
#include "jobs/JobListRow.h"
#include "ScheduleTestSupport.h"

using quorvel::test::At;
using quorvel::test::Daily;

namespace {

// Paths are built with the platform's separator, so the expected texts match on any system.
const wxString kSep(kPathSeparator);

// A job with a title, description and source but no destination or schedule; each test adds the
// schedule it needs.
Job MakeJob()
{
    Job job;
    job.SetTitle("Photos");
    job.SetDescription("the camera's pictures");
    job.SetSource(kSep + "home" + kSep + "u" + kSep + "Pictures");
    return job;
}

}  // namespace

TEST(JobListRowTest, AScheduledJobShowsItsNextBackupItsKindItsScheduleAndItsStatus)
{
    // The zone is pinned so that the times built with At, and the time printed in the row, do not
    // depend on the machine's zone.
    quorvel::test::UseTimeZone("UTC");
    Job job = MakeJob();
    Schedule evenings;
    evenings.SetTitle("Evenings");
    evenings.SetEnabled(true);
    evenings.full = Daily({22, 30, 0});
    evenings.incremental = Daily({14, 0, 0});
    job.AddSchedule(evenings);
    job.SetStatus(JobStatusWarnings);

    // At 15:00 today's incremental at 14:00 has already passed, so the next backup is the full one
    // at 22:30 the same day. It is shown as "2026-03-10 - 10:30:00PM" with the kind "Full Backup".
    // The source is shown with a trailing separator added.
    const JobRowTexts cells = JobRowCells(job, At(2026, 3, 10, 15, 0, 0));
    const JobRowTexts expected = {"Photos",
                                  "the camera's pictures",
                                  "2026-03-10 - 10:30:00PM",
                                  kSep + "home" + kSep + "u" + kSep + "Pictures" + kSep,
                                  "Full Backup",
                                  "Evenings",
                                  "Warnings"};
    EXPECT_EQ(cells, expected);
    // The column sorts by that same next time, 22:30, and not by its text.
    EXPECT_EQ(NextBackupSortValue(job, At(2026, 3, 10, 15, 0, 0)), SortValue::Of(At(2026, 3, 10, 22, 30, 0)));
}

TEST(JobListRowTest, AJobWithoutAnEnabledScheduleShowsDisabledInItsThreeScheduleColumns)
{
    Job job = MakeJob();
    // The schedule is never enabled, so the job has no active schedule.
    Schedule off;
    off.SetTitle("Off");
    off.full = Daily({2, 0, 0});
    job.AddSchedule(off);

    const JobRowTexts cells = JobRowCells(job, At(2026, 3, 10, 15, 0, 0));
    EXPECT_EQ(cells[2], "Disabled");
    EXPECT_FALSE(NextBackupSortValue(job, At(2026, 3, 10, 15, 0, 0)).IsKnown()) << "sorted after the others";
    EXPECT_EQ(cells[4], "Disabled");
    EXPECT_EQ(cells[5], "Disabled");
    EXPECT_EQ(cells[6], "Scheduled") << "a new job's stored status";
}
