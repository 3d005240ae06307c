#include "jobs/SchedulePart.h"

#include <algorithm>

#include "core/ui/Clock.h"
#include "jobs/ScheduleCalculator.h"

namespace {

constexpr int64_t kOneDayMs = 86400000LL;
constexpr int64_t kOneWeekMs = 604800000LL;

}  // namespace

SchedulePart::SchedulePart()
{
    const TimeOfDay now = TimeOfDay::Of(Clock::CurrentTime());
    startTime = now;
    interval = now;
}

bool SchedulePart::operator==(const SchedulePart& other) const
{
    return daily == other.daily && certainDays == other.certainDays && weekly == other.weekly &&
           onceDaily == other.onceDaily && intervals == other.intervals && enabled == other.enabled &&
           startTime == other.startTime && interval == other.interval && jobDays == other.jobDays;
}

void SchedulePart::AddJobDay(const wxString& dayName)
{
    if (WeekDayNumber(dayName) >= 0)
        jobDays.push_back(dayName);
}

const std::vector<wxString>& SchedulePart::GetWeekDayNames()
{
    static const std::vector<wxString> names = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
    return names;
}

bool SchedulePart::IsChosen(int weekDay) const
{
    const wxString name = WeekDayName(weekDay);
    return std::find(jobDays.begin(), jobDays.end(), name) != jobDays.end();
}

bool SchedulePart::IsUsable() const
{
    return enabled && (daily || certainDays || weekly) && !jobDays.empty();
}

bool SchedulePart::IsDueToday() const
{
    return IsDueToday(Clock::CurrentTime());
}

bool SchedulePart::IsDueToday(const wxDateTime& now) const
{
    return IsChosen(LocalWeekDay(now));
}

wxDateTime SchedulePart::GetNextBackupTime() const
{
    return GetNextBackupTime(Clock::CurrentTime());
}

wxDateTime SchedulePart::GetNextBackupTime(const wxDateTime& when) const
{
    const wxDateTime now = WholeSeconds(when);
    // Modes in the order daily, certain days, weekly; a mode without a
    // frequency falls through to the next test.
    if (daily) {
        if (onceDaily)
            return NextOnceADay(now);
        if (intervals)
            return NextRepeat(now, OnDateAfter(now, 1, startTime));
    }
    for (bool chosenDays : {certainDays, weekly}) {
        if (!chosenDays)
            continue;
        if (onceDaily)
            return NextOnChosenDayOnce(now);
        if (intervals)
            return NextOnChosenDayRepeated(now);
    }
    return wxDateTime();
}

wxDateTime SchedulePart::NextOnceADay(const wxDateTime& now) const
{
    wxDateTime next = OnSameDate(now, startTime);
    if (!next.IsValid())
        return next;
    // Fixed 24-hour steps: across a change of daylight-saving time the run
    // lands an hour before or after the start time.
    while (next <= now)
        next = AddMilliseconds(next, kOneDayMs);
    return next;
}

wxDateTime SchedulePart::NextOnChosenDayOnce(const wxDateTime& now) const
{
    const wxDateTime todaysStart = OnSameDate(now, startTime);
    if (todaysStart.IsValid() && IsDueToday(now) && now < todaysStart)
        return todaysStart;
    return GetNextJobDayTime(now);
}

wxDateTime SchedulePart::NextOnChosenDayRepeated(const wxDateTime& now) const
{
    if (!IsDueToday(now))
        return GetNextJobDayTime(now);
    return NextRepeat(now, GetNextJobDayTime(now));
}

// From today's start, repeated after each interval as long as the repetitions
// fall on today's date; after the last one the day ends at `endOfDay`. A
// repetition exactly at now is not taken.
wxDateTime SchedulePart::NextRepeat(const wxDateTime& now, const wxDateTime& endOfDay) const
{
    const wxDateTime first = OnSameDate(now, startTime);
    if (!first.IsValid())
        return first;
    if (now < first)
        return first;
    const int64_t length = interval.TotalMilliseconds();
    if (length <= 0)
        return endOfDay;
    const int64_t elapsed = (now - first).GetMilliseconds().GetValue();
    const wxDateTime next = AddMilliseconds(first, (elapsed / length + 1) * length);
    return IsSameLocalDate(next, first) ? next : endOfDay;
}

wxDateTime SchedulePart::GetNextJobDayTime() const
{
    return GetNextJobDayTime(Clock::CurrentTime());
}

wxDateTime SchedulePart::GetNextJobDayTime(const wxDateTime& when) const
{
    const wxDateTime now = WholeSeconds(when);
    wxDateTime earliest;
    for (const wxString& name : jobDays) {
        wxDateTime next = OnWeekDayOfSameWeek(now, WeekDayNumber(name), startTime);
        if (!next.IsValid())
            continue;
        // Usually one step; a second one is needed only when the clock was
        // set back during the week and the first step still lands before now.
        while (next <= now)
            next = AddMilliseconds(next, kOneWeekMs);
        if (!earliest.IsValid() || next < earliest)
            earliest = next;
    }
    return earliest;
}
