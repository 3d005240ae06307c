// The next backup of a job: earliest time over the active schedule's parts,
// its kind, the seconds to it, the Next Backup text and the timer's arming.
// January 2020: the 8th is a Wednesday.

#include <gtest/gtest.h>

#include "core/ui/Clock.h"
#include "jobs/Job.h"
#include "jobs/JobTimer.h"
#include "ScheduleTestSupport.h"

using namespace quorvel::test;

namespace {

// Each test starts with the zone set to UTC, so the wall-clock times built by At and the formatted
// texts compared below do not depend on the machine's own zone.
class JobScheduleTest : public ::testing::Test {
protected:
    void SetUp() override { UseTimeZone("UTC"); }
};

// A default-constructed part; the tests rely on it yielding no backup time, so a job made only of
// these parts has nothing due.
SchedulePart Off()
{
    return SchedulePart();
}

// Builds a job titled "Documents" holding one enabled schedule titled "Main", copying each given
// part in through the references that GetFull, GetDifferential and GetIncremental return; later
// tests check both titles.
Job JobWith(const SchedulePart& full, const SchedulePart& differential, const SchedulePart& incremental)
{
    Schedule schedule;
    schedule.SetTitle("Main");
    schedule.SetEnabled(true);
    schedule.GetFull() = full;
    schedule.GetDifferential() = differential;
    schedule.GetIncremental() = incremental;
    Job job;
    job.SetTitle("Documents");
    job.AddSchedule(schedule);
    return job;
}

}  // namespace

// The next kind is the kind of the earliest part. When parts fall due at the same second,
// incremental beats differential and full, and differential beats full. With now at 07:00, an
// incremental repeating every 30 minutes from midnight is next due at 07:30, which comes before a
// 09:00 full; a full at exactly 07:30 ties with it and the incremental wins.
TEST_F(JobScheduleTest, KindDueFollowsTheEarliestPartAndTheTieRule)
{
    const wxDateTime now = At(2020, 1, 8, 7, 0, 0);
    const SchedulePart at8 = Daily({8, 0, 0});
    const SchedulePart at9 = Daily({9, 0, 0});
    const struct {
        const char* what;
        Job job;
        BackupType kind;
        wxDateTime next;
    } cases[] = {
        {"full alone", JobWith(at8, Off(), Off()), BackupTypeFull, At(2020, 1, 8, 8, 0, 0)},
        {"differential alone", JobWith(Off(), at8, Off()), BackupTypeDifferential, At(2020, 1, 8, 8, 0, 0)},
        {"incremental alone", JobWith(Off(), Off(), at8), BackupTypeIncremental, At(2020, 1, 8, 8, 0, 0)},
        {"full and incremental together", JobWith(at8, Off(), at8), BackupTypeIncremental, At(2020, 1, 8, 8, 0, 0)},
        {"full and differential together", JobWith(at8, at8, Off()), BackupTypeDifferential, At(2020, 1, 8, 8, 0, 0)},
        {"differential and incremental together", JobWith(Off(), at8, at8), BackupTypeIncremental,
         At(2020, 1, 8, 8, 0, 0)},
        {"all three together", JobWith(at8, at8, at8), BackupTypeIncremental, At(2020, 1, 8, 8, 0, 0)},
        {"full earlier than incremental", JobWith(at8, Off(), at9), BackupTypeFull, At(2020, 1, 8, 8, 0, 0)},
        {"differential earlier than full", JobWith(at9, at8, Off()), BackupTypeDifferential, At(2020, 1, 8, 8, 0, 0)},
        {"incremental repeats before the daily full", JobWith(at9, Off(), Daily({0, 0, 0}, {0, 30, 0})),
         BackupTypeIncremental, At(2020, 1, 8, 7, 30, 0)},
        {"repetition meets the full", JobWith(Daily({7, 30, 0}), Off(), Daily({0, 0, 0}, {0, 30, 0})),
         BackupTypeIncremental, At(2020, 1, 8, 7, 30, 0)},
    };
    // SCOPED_TRACE tags any failing expectation with the case's name, and times are compared
    // through Text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.job.GetNextBackupType(now), c.kind);
        EXPECT_EQ(Text(c.job.GetNextBackupTime(now)), Text(c.next));
    }
}

// The leftover full would fall at 03:00, before the noon incremental, so the expected noon
// incremental shows that the enabled flag alone keeps the part from running.
TEST_F(JobScheduleTest, APartSwitchedOffNeverRunsEvenWithLeftoverFlags)
{
    // A job file may hold a part that is not enabled but still has a mode.
    SchedulePart leftover = Daily({3, 0, 0});
    leftover.enabled = false;
    const Job job = JobWith(leftover, Off(), Daily({12, 0, 0}));
    const wxDateTime now = At(2020, 1, 8, 1, 0, 0);
    EXPECT_EQ(Text(job.GetNextBackupTime(now)), Text(At(2020, 1, 8, 12, 0, 0)));
    EXPECT_EQ(job.GetNextBackupType(now), BackupTypeIncremental);
}

// A hand-edited job file may hold a part with a mode but no chosen day; such
// a part is not usable, whatever its mode, and gives no backup of its kind.
TEST_F(JobScheduleTest, APartWithoutAChosenDayNeverRuns)
{
    // Takes the part by value and returns it with its day list emptied, so each helper-built part
    // keeps its mode but has no chosen day.
    const auto withoutDays = [](SchedulePart part) {
        part.jobDays.clear();
        return part;
    };
    const SchedulePart dailyOnce = withoutDays(Daily({3, 0, 0}));
    const SchedulePart dailyRepeated = withoutDays(Daily({0, 0, 0}, {0, 30, 0}));
    SchedulePart dailyAndCertainDays = withoutDays(Daily({3, 0, 0}));
    // Sets the certain-days flag on a daily part as well, to show that a mix of modes still needs
    // a chosen day.
    dailyAndCertainDays.certainDays = true;
    const SchedulePart certainDays = CertainDays({}, {3, 0, 0});
    const SchedulePart certainDaysRepeated = CertainDays({}, {0, 0, 0}, {0, 30, 0});
    const SchedulePart weekly = withoutDays(Weekly("Wednesday", {3, 0, 0}));
    const SchedulePart noon = Daily({12, 0, 0});
    // At 01:00, any dayless part would be due at 03:00 or 01:30, before noon. So in the mixed
    // cases the noon part can only come first if the dayless part is skipped. January 8 is a
    // Wednesday, so the single chosen day gives 03:00 that same day.
    const wxDateTime now = At(2020, 1, 8, 1, 0, 0);
    const wxDateTime atNoon = At(2020, 1, 8, 12, 0, 0);
    const struct {
        const char* what;
        Job job;
        BackupType kind;
        wxDateTime next;
    } cases[] = {
        {"daily once, full alone", JobWith(dailyOnce, Off(), Off()), BackupTypeNone, wxDateTime()},
        {"daily repeated, incremental alone", JobWith(Off(), Off(), dailyRepeated), BackupTypeNone, wxDateTime()},
        {"daily and certain days, differential alone", JobWith(Off(), dailyAndCertainDays, Off()), BackupTypeNone,
         wxDateTime()},
        {"certain days, full alone", JobWith(certainDays, Off(), Off()), BackupTypeNone, wxDateTime()},
        {"certain days repeated, full alone", JobWith(certainDaysRepeated, Off(), Off()), BackupTypeNone,
         wxDateTime()},
        {"weekly, full alone", JobWith(weekly, Off(), Off()), BackupTypeNone, wxDateTime()},
        {"daily incremental without days beside a full at noon", JobWith(noon, Off(), dailyRepeated),
         BackupTypeFull, atNoon},
        {"daily differential without days beside a full at noon", JobWith(noon, dailyOnce, Off()), BackupTypeFull,
         atNoon},
        {"daily full without days beside an incremental at noon", JobWith(dailyOnce, Off(), noon),
         BackupTypeIncremental, atNoon},
        {"one chosen day is enough", JobWith(CertainDays({"Wednesday"}, {3, 0, 0}), Off(), Off()), BackupTypeFull,
         At(2020, 1, 8, 3, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.job.GetNextBackupType(now), c.kind);
        EXPECT_EQ(Text(c.job.GetNextBackupTime(now)), Text(c.next));
        // A negative count of seconds is expected exactly when there is no valid next time.
        EXPECT_EQ(c.job.GetSecondsToNextBackup(now) < 0, !c.next.IsValid());
    }
}

// Ten o'clock is due in 30 seconds from 09:59:30.
TEST_F(JobScheduleTest, SecondsCountFromTheWholeSecondOfNow)
{
    const Job job = JobWith(Daily({10, 0, 0}), Off(), Off());
    // The milliseconds of now are dropped before subtracting, so 09:59:30.999 still gives 30 and
    // 09:59:59.999 gives 1.
    EXPECT_EQ(job.GetSecondsToNextBackup(At(2020, 1, 8, 9, 59, 30)), 30);
    // Never rounded down below the due second, so a timer armed with it
    // cannot fire early.
    EXPECT_EQ(job.GetSecondsToNextBackup(At(2020, 1, 8, 9, 59, 30, 999)), 30);
    EXPECT_EQ(job.GetSecondsToNextBackup(At(2020, 1, 8, 9, 59, 59, 999)), 1);
    // A part due at this very second counts as already passed, so the next run is a full day later
    // (86400 s). In the same way, the Sunday 18:00 weekly part on Sunday January 12 at 18:00 gives
    // the next Sunday, 604800 s.
    EXPECT_EQ(job.GetSecondsToNextBackup(At(2020, 1, 8, 10, 0, 0)), 86400);
    const Job weekly = JobWith(Weekly("Sunday", {18, 0, 0}), Off(), Off());
    EXPECT_EQ(weekly.GetSecondsToNextBackup(At(2020, 1, 12, 18, 0, 0)), 7 * 86400);
}

// The text is the date, then " - ", then a 12-hour time with AM or PM: 20:05:09 reads 08:05:09PM.
// Because now (21:00) is past that time, it falls on the 9th.
TEST_F(JobScheduleTest, NextBackupTextIsTheFormattedTime)
{
    const Job job = JobWith(Daily({8, 0, 0}), Off(), Off());
    EXPECT_EQ(job.GetNextBackupText(At(2020, 1, 8, 7, 0, 0)), "2020-01-08 - 08:00:00AM");
    EXPECT_EQ(JobWith(Daily({20, 5, 9}), Off(), Off()).GetNextBackupText(At(2020, 1, 8, 21, 0, 0)),
              "2020-01-09 - 08:05:09PM");
}

// Four ways to have nothing due. The schedule-switched-off job disables its only schedule after it
// is built; the other three jobs are checked as built.
TEST_F(JobScheduleTest, AJobWithNothingDueIsDisabled)
{
    Job noSchedule;
    Job scheduleSwitchedOff = JobWith(Daily({8, 0, 0}), Off(), Off());
    scheduleSwitchedOff.GetSchedules()[0].SetEnabled(false);
    // An enabled schedule whose parts yield no time at all.
    SchedulePart noDays = CertainDays({}, {8, 0, 0});
    const Job nothingDue = JobWith(noDays, Off(), Off());
    const Job allPartsOff = JobWith(Off(), Off(), Off());

    const wxDateTime now = At(2020, 1, 8, 7, 0, 0);
    // All four give no kind, an invalid time, -1 seconds and the "Disabled" text.
    for (const Job* job : std::initializer_list<const Job*>{&noSchedule, &scheduleSwitchedOff, &nothingDue, &allPartsOff}) {
        EXPECT_EQ(job->GetNextBackupType(now), BackupTypeNone);
        EXPECT_FALSE(job->GetNextBackupTime(now).IsValid());
        EXPECT_EQ(job->GetSecondsToNextBackup(now), -1);
        EXPECT_EQ(job->GetNextBackupText(now), "Disabled");
    }
    // IsDisabled is narrower than "nothing due". It holds for the job with no schedule and the one
    // whose schedule is switched off. It does not hold for nothingDue, whose enabled schedule
    // stays active and keeps its title.
    EXPECT_TRUE(noSchedule.IsDisabled());
    EXPECT_TRUE(scheduleSwitchedOff.IsDisabled());
    EXPECT_FALSE(nothingDue.IsDisabled());
    EXPECT_EQ(nothingDue.GetActiveScheduleTitle(), "Main");
}

// The active schedule is the first enabled one, even though the second has an earlier part (a
// 09:00 incremental). Only after the first is disabled does the second take over.
TEST_F(JobScheduleTest, TheFirstEnabledScheduleIsActive)
{
    Job job = JobWith(Daily({10, 0, 0}), Off(), Off());
    Schedule second;
    second.SetTitle("Second");
    second.SetEnabled(true);
    second.GetIncremental() = Daily({9, 0, 0});
    job.AddSchedule(second);
    const wxDateTime now = At(2020, 1, 8, 7, 0, 0);
    EXPECT_EQ(job.GetActiveScheduleTitle(), "Main");
    EXPECT_EQ(Text(job.GetNextBackupTime(now)), Text(At(2020, 1, 8, 10, 0, 0)));
    EXPECT_EQ(job.GetNextBackupType(now), BackupTypeFull);

    job.GetSchedules()[0].SetEnabled(false);
    EXPECT_EQ(job.GetActiveScheduleTitle(), "Second");
    EXPECT_EQ(job.GetNextBackupType(now), BackupTypeIncremental);
}

// The overloads without a time read now from the FixedClock installed here. At 09:59:30 the full
// and incremental parts tie at 10:00, and the incremental wins.
TEST_F(JobScheduleTest, TheClockSuppliesNowWhenNoneIsGiven)
{
    FixedClock clock(At(2020, 1, 8, 9, 59, 30));
    Installed<Clock> installed(clock);
    const Job job = JobWith(Daily({10, 0, 0}), Off(), Daily({10, 0, 0}));
    EXPECT_EQ(job.GetSecondsToNextBackup(), 30);
    EXPECT_EQ(job.GetNextBackupType(), BackupTypeIncremental);
    EXPECT_EQ(job.GetNextBackupText(), "2020-01-08 - 10:00:00AM");
    EXPECT_EQ(Text(job.GetNextBackupTime()), Text(At(2020, 1, 8, 10, 0, 0)));
}

// From 09:58:30, ten o'clock is 90 s away, so the timer is armed for 90000 ms.
TEST_F(JobScheduleTest, RestartTimerArmsForTheDueKindOrLeavesTheTimerStopped)
{
    FixedClock clock(At(2020, 1, 8, 9, 58, 30));
    Installed<Clock> installed(clock);
    Job job = JobWith(Daily({10, 0, 0}), Off(), Off());
    const Job copyBeforeStart = job;

    job.RestartTimer();
    ASSERT_TRUE(job.GetTimer());
    EXPECT_TRUE(job.GetTimer()->IsRunning());
    EXPECT_EQ(job.GetTimer()->GetInterval(), 90000);
    EXPECT_EQ(job.GetTimer()->GetBackupType(), BackupTypeFull);
    // The copy taken before the first arm has no timer.
    EXPECT_FALSE(copyBeforeStart.GetTimer());

    // Copies share the timer: re-arming through a copy re-arms the same one.
    Job copy = job;
    // A copy taken after the timer exists holds the same timer.
    EXPECT_EQ(copy.GetTimer(), job.GetTimer());
    copy.GetSchedules()[0].GetIncremental() = Daily({9, 59, 0});
    copy.RestartTimer();
    // An incremental at 09:59:00 is 30 s from 09:58:30, so it comes before the 10:00 full and
    // re-arms the shared timer for 30000 ms.
    EXPECT_EQ(job.GetTimer()->GetInterval(), 30000);
    EXPECT_EQ(job.GetTimer()->GetBackupType(), BackupTypeIncremental);

    // Nothing due any more: stopped, not armed.
    copy.GetSchedules()[0].SetEnabled(false);
    copy.RestartTimer();
    EXPECT_FALSE(job.GetTimer()->IsRunning());
}

// StartTimer takes seconds and a kind. A count of 0 is armed as 1000 ms, so the timer is never
// armed for less than one second.
TEST_F(JobScheduleTest, StartTimerRefreshesTheTimersCopyAndArmsAtLeastOneSecond)
{
    Job job = JobWith(Daily({10, 0, 0}), Off(), Off());
    job.StartTimer(0, BackupTypeFull);
    ASSERT_TRUE(job.GetTimer());
    EXPECT_EQ(job.GetTimer()->GetInterval(), 1000);
    // The timer keeps its own copy of the job, and that copy has no timer of its own.
    EXPECT_EQ(job.GetTimer()->GetJob().GetTitle(), "Documents");
    // The timer's copy holds no reference to the timer itself.
    EXPECT_FALSE(job.GetTimer()->GetJob().GetTimer());

    job.SetDestination("/mnt/elsewhere");
    job.StartTimer(90, BackupTypeDifferential);
    EXPECT_EQ(job.GetTimer()->GetInterval(), 90000);
    // Restarting refreshes the timer's copy, which now shows the new destination, stored with a
    // trailing slash.
    EXPECT_EQ(job.GetTimer()->GetJob().GetDestination(), "/mnt/elsewhere/");
    EXPECT_EQ(job.GetTimer()->GetBackupType(), BackupTypeDifferential);

    job.StopTimer();
    EXPECT_FALSE(job.GetTimer()->IsRunning());

    // Nothing due (the re-arm of a job that lost its schedule): not armed.
    job.StartTimer(60, BackupTypeFull);
    // A negative count with BackupTypeNone stops a running timer rather than arming it, and the
    // timer records None as its kind.
    job.StartTimer(-1, BackupTypeNone);
    EXPECT_FALSE(job.GetTimer()->IsRunning());
    EXPECT_EQ(job.GetTimer()->GetBackupType(), BackupTypeNone);
}

// With no schedule, each part getter returns a default part held by the job itself: not daily,
// with no days and no valid time. The writes to first and second show that jobs do not share these
// parts.
TEST_F(JobScheduleTest, WithoutAnActiveScheduleThePartsAreDefaultPartsOfTheJob)
{
    Job first;
    Job second;
    EXPECT_FALSE(first.GetFullSchedulePart()->daily);
    EXPECT_TRUE(first.GetIncrementalSchedulePart()->jobDays.empty());
    EXPECT_FALSE(first.GetDifferentialSchedulePart()->GetNextBackupTime(At(2020, 1, 8, 7, 0, 0)).IsValid());
    // Writing through one job's part leaves any other job alone.
    first.GetFullSchedulePart()->SetHour(5);
    second.GetFullSchedulePart()->SetHour(6);
    EXPECT_EQ(first.GetFullSchedulePart()->GetHour(), 5);

    Job scheduled = JobWith(Daily({8, 0, 0}), Off(), Daily({9, 0, 0}));
    // With a schedule, the getter points into the active schedule's own part, so a write through
    // it shows in GetSchedules. The const overload reads the same parts.
    scheduled.GetIncrementalSchedulePart()->SetHour(11);
    EXPECT_EQ(scheduled.GetSchedules()[0].GetIncremental().GetHour(), 11);
    const Job& constJob = scheduled;
    EXPECT_EQ(constJob.GetFullSchedulePart()->GetHour(), 8);
}
