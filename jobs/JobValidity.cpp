/*
 * Checks a job's values rule by rule and answers true at the first one broken: data type and
 * comparison mode, then title, then full source and destination paths, then the times of every
 * schedule. All checks only read the job.
 */
#include "jobs/JobValidity.h"

#include <algorithm>
#include <vector>

#include "core/Paths.h"
#include "jobs/Job.h"
#include "jobs/JobTitle.h"

namespace {

// Only 0, 1 and 2 pass, for both the data type and the comparison mode; -1 or 3 is refused.
bool IsKnownValue(int value)
{
    return value >= 0 && value <= 2;
}

bool HasValidTimes(const SchedulePart& part)
{
    return part.startTime.IsValid() && part.interval.IsValid();
}

// All three parts are checked, including those that are not enabled.
bool HasValidTimes(const Schedule& schedule)
{
    return HasValidTimes(schedule.GetFull()) && HasValidTimes(schedule.GetDifferential()) &&
           HasValidTimes(schedule.GetIncremental());
}

}  // namespace

bool HoldsInvalidValues(const Job& job)
{
    if (!IsKnownValue(job.GetDataType()) || !IsKnownValue(job.GetComparisonMode()))
        return true;
    if (!IsValidJobTitle(job.GetTitle()))
        return true;
    // A folder that is not a full path would be read, or written, wherever
    // the program was started.
    if (!IsFullPath(job.GetSource()) || !IsFullPath(job.GetDestination()))
        return true;
    const std::vector<Schedule>& schedules = job.GetSchedules();
    // A job without schedules passes, as all_of over an empty range is true.
    return !std::all_of(schedules.begin(), schedules.end(),
                        [](const Schedule& schedule) { return HasValidTimes(schedule); });
}
