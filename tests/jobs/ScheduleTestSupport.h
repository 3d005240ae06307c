#pragma once

// Builders shared by the schedule tests: local times and schedule parts in
// the shapes the schedule editor stores.

#include <cstdlib>
#include <ctime>
#include <initializer_list>

#include <gtest/gtest.h>
#include <wx/datetime.h>

#include "jobs/SchedulePart.h"

namespace quorvel::test {

inline void UseTimeZone(const char* zone)
{
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// The local time of the process's zone.
inline wxDateTime At(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second),
                      static_cast<wxDateTime::wxDateTime_t>(millisecond));
}

inline wxString Text(const wxDateTime& when)
{
    return when.IsValid() ? when.Format("%Y-%m-%d %H:%M:%S %a") : wxString("invalid");
}

inline SchedulePart WithStart(SchedulePart part, TimeOfDay start, TimeOfDay interval)
{
    part.enabled = true;
    part.startTime = start;
    part.interval = interval;
    part.onceDaily = interval == TimeOfDay{};
    part.intervals = !part.onceDaily;
    return part;
}

// Every day, once at `start`, or repeated after `interval` when it is not 0.
inline SchedulePart Daily(TimeOfDay start, TimeOfDay interval = {})
{
    SchedulePart part;
    part.daily = true;
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        part.AddJobDay(day);
    return WithStart(part, start, interval);
}

inline SchedulePart CertainDays(std::initializer_list<const char*> days, TimeOfDay start, TimeOfDay interval = {})
{
    SchedulePart part;
    part.certainDays = true;
    for (const char* day : days)
        part.AddJobDay(day);
    return WithStart(part, start, interval);
}

inline SchedulePart Weekly(const char* day, TimeOfDay start)
{
    SchedulePart part;
    part.weekly = true;
    part.AddJobDay(day);
    return WithStart(part, start, {});
}

// A daily part repeated every 0 seconds: `intervals` set with a zero length.
inline SchedulePart DailyWithZeroInterval(TimeOfDay start)
{
    SchedulePart part = Daily(start);
    part.onceDaily = false;
    part.intervals = true;
    return part;
}

}  // namespace quorvel::test
