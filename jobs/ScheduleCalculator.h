#pragma once

// Local-time arithmetic of the schedule computation. Calendar dates (today,
// tomorrow, a day of the current week) are taken in local time; a time of day
// is placed on such a date as a whole. Fixed steps (24 or 168 hours) are
// added by the callers as plain durations.

#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/TimeOfDay.h"

// Week days numbered as wxDateTime numbers them: Sunday 0 to Saturday 6.
// The English name of the day, whatever the process's locale; empty for a
// number outside 0-6.
wxString WeekDayName(int weekDay);
// The number of an English day name ("Monday"), compared exactly; -1 for
// any other text.
int WeekDayNumber(const wxString& name);

// `when` without its milliseconds.
wxDateTime WholeSeconds(const wxDateTime& when);

// The local week day of `when`, Sunday 0 to Saturday 6.
int LocalWeekDay(const wxDateTime& when);

// The local date of `day` at `time`; invalid when `time` is out of range.
wxDateTime OnSameDate(const wxDateTime& day, const TimeOfDay& time);
// The local date `days` calendar days after that of `day`, at `time`.
wxDateTime OnDateAfter(const wxDateTime& day, int days, const TimeOfDay& time);
// The given week day of the week (Monday to Sunday) that holds `day`, at `time`.
wxDateTime OnWeekDayOfSameWeek(const wxDateTime& day, int weekDay, const TimeOfDay& time);

// True when both times fall on the same local date.
bool IsSameLocalDate(const wxDateTime& a, const wxDateTime& b);

// `when` moved by a fixed number of milliseconds.
wxDateTime AddMilliseconds(const wxDateTime& when, int64_t milliseconds);
