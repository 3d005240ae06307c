#pragma once

// Reads many local date-times in the catalogue's form "YYYY-MM-DDThh:mm:ss"
// quickly. Turning a local time into a moment asks the C library for the
// time zone, which looks at the zone file again on every call; a catalogue
// of hundreds of thousands of backups would spend most of its loading there.
// The reader asks once per calendar day instead: on a day whose offset from
// UTC is the same at its first and last second, every time of the day has
// that offset. Any other day, a year the toolkit reads without the C
// library (before 1971, after 2037), and any other form of text are read by
// the toolkit's own parser, with the same result as before.

#include <unordered_map>

#include <wx/datetime.h>
#include <wx/string.h>

class LocalDateReader {
public:
    // As wxDateTime::ParseISOCombined(text, 'T') and a check that the whole
    // text was read.
    bool Parse(const wxString& text, wxDateTime& date);

private:
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    static bool ParseFields(const wxString& text, Fields& fields);
    // The day's offset east of UTC in seconds; false when it changes in the
    // course of the day or cannot be known.
    bool SteadyOffsetOf(const Fields& fields, long& offset);

    struct DayOffset {
        bool steady = false;
        long offset = 0;
    };
    std::unordered_map<long, DayOffset> days;
};
