#pragma once

// Texts of times, durations, sizes and flags; conversions of the texts read
// from the program's XML files; the random names of operations and folders.

#include <cstdint>

#include <wx/datetime.h>
#include <wx/string.h>

// "2016-03-05 - 00:07:09AM": local time on a 12-hour clock.
wxString FormatDateTime(const wxDateTime& when);
// "25:00:00": hours are not wrapped at a day.
wxString FormatDuration(int32_t seconds);
// The seconds of a duration in FormatDuration's form ("125:03:09" too);
// false, and `seconds` untouched, for any other text.
bool ParseDuration(const wxString& text, int64_t& seconds);
// "1.00 MB"; always a '.' as the decimal mark, whatever the locale.
wxString FormatFileSize(uint64_t bytes);
// "2017-01-09-08-05-03" of the current local time, or of `when`.
wxString TimestampName();
wxString TimestampName(const wxDateTime& when);

// `count` random lower-case letters from the process's one generator.
wxString RandomLetters(int count);

// Base-10 value of the text (leading blanks and one sign accepted, reading
// stops at the first non-digit); 0 without digits or outside 32 bits.
int32_t StringToInt(const wxString& text);
// False only for "0" and for empty text.
bool StringToBool(const wxString& text);
wxString BoolToString(bool value);
wxString IntToString(int32_t value);
