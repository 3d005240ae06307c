#pragma once

// Hours, minutes and seconds without a date: the start time of a schedule
// part and the length of its repeat interval. Holding them apart from any
// date keeps a value such as 02:30 intact on a day whose clock skips 02:30.

#include <cstdint>

#include <wx/datetime.h>

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;

    // The local hour, minute and second of `when` (the editors' pickers).
    static TimeOfDay Of(const wxDateTime& when)
    {
        const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
        return {tm.hour, tm.min, tm.sec};
    }

    // True when it names a time of a day: 0-23, 0-59, 0-59.
    bool IsValid() const
    {
        return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    }

    // The value read as a duration.
    int64_t TotalMilliseconds() const { return ((hour * 60LL + minute) * 60LL + second) * 1000LL; }

    bool operator==(const TimeOfDay& other) const
    {
        return hour == other.hour && minute == other.minute && second == other.second;
    }
    bool operator!=(const TimeOfDay& other) const { return !(*this == other); }
};
