#pragma once

// When one kind of backup (full, differential or incremental) runs under a
// schedule: a mode (every day, on chosen days, once a week), a frequency
// (once at the start time, or repeated after an interval), the start time,
// the interval and the chosen week days.
//
// An enabled part has exactly one mode and one frequency flag set; a part
// that is not enabled has all six flags false and no chosen days. The editor
// keeps these shapes.

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/TimeOfDay.h"

class SchedulePart {
public:
    // All flags false, no chosen days; start time and interval are the local
    // time of day of construction.
    SchedulePart();

    // Equal flags, start times, intervals and chosen days (same names in the
    // same order).
    bool operator==(const SchedulePart& other) const;
    bool operator!=(const SchedulePart& other) const { return !(*this == other); }

    // Appends the name when it is exactly one of the seven English day names
    // ("Monday" ... "Sunday"); ignores any other text. A name already chosen
    // is appended again.
    void AddJobDay(const wxString& dayName);

    // The seven accepted day names, "Monday" to "Sunday" in this order.
    static const std::vector<wxString>& GetWeekDayNames();

    int GetHour() const { return startTime.hour; }
    int GetMinute() const { return startTime.minute; }
    int GetSecond() const { return startTime.second; }
    int GetIntervalHour() const { return interval.hour; }
    int GetIntervalMinute() const { return interval.minute; }
    int GetIntervalSecond() const { return interval.second; }
    void SetHour(int hour) { startTime.hour = hour; }
    void SetMinute(int minute) { startTime.minute = minute; }
    void SetSecond(int second) { startTime.second = second; }
    void SetIntervalHour(int hour) { interval.hour = hour; }
    void SetIntervalMinute(int minute) { interval.minute = minute; }
    void SetIntervalSecond(int second) { interval.second = second; }

    // Schedule computation. "now" is the clock's local time (core/ui/Clock.h); the
    // overloads taking it are the same computation at a given moment. All
    // of them only read the part.

    // True when the part can run at all: enabled, with a mode and at least
    // one chosen day. Only a hand-edited job file holds an enabled part
    // without a chosen day; the editor always chooses some.
    bool IsUsable() const;

    // True when the week day of now is among the chosen days.
    bool IsDueToday() const;
    bool IsDueToday(const wxDateTime& now) const;

    // The part's next run after now (later than now, to the second), or the
    // invalid time when the part has no mode with a frequency, or is bound
    // to chosen days without any. The `enabled` flag is not consulted.
    wxDateTime GetNextBackupTime() const;
    wxDateTime GetNextBackupTime(const wxDateTime& now) const;

    // The earliest run on a chosen day after now: each chosen day of the
    // current week (Monday to Sunday) at the start time, moved on by fixed
    // 168-hour steps until it is after now. Invalid without chosen days.
    wxDateTime GetNextJobDayTime() const;
    wxDateTime GetNextJobDayTime(const wxDateTime& now) const;

    // Mode.
    bool daily = false;
    bool certainDays = false;
    bool weekly = false;
    // Frequency.
    bool onceDaily = false;
    bool intervals = false;

    bool enabled = false;

    TimeOfDay startTime;
    TimeOfDay interval;
    // Chosen days by English name, in the order added.
    std::vector<wxString> jobDays;

private:
    wxDateTime NextOnceADay(const wxDateTime& now) const;
    wxDateTime NextOnChosenDayOnce(const wxDateTime& now) const;
    wxDateTime NextOnChosenDayRepeated(const wxDateTime& now) const;
    wxDateTime NextRepeat(const wxDateTime& now, const wxDateTime& endOfDay) const;
    bool IsChosen(int weekDay) const;
};
