/*
 * Turns local "YYYY-MM-DDThh:mm:ss" text into a wxDateTime. ParseFields checks the shape and the
 * ranges of the text. SteadyOffsetOf asks the C library for the zone's offset at the first and
 * last second of that day, and keeps the answer per day in `days`. When the two offsets agree,
 * Parse reads the fields as UTC and subtracts the offset. Malformed text, years outside 1971–2037
 * and days whose offset changes fall back to wxDateTime::ParseISOCombined.
 */
#include "core/LocalDateReader.h"

#include <ctime>

namespace {

bool IsLeapYear(int year)
{
    // 2024 and 2000 are leap years; 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month must be 1–12; ParseFields checks it before calling, by short circuit.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Reads `count` decimal digits at `at`; false for anything else.
bool Digits(const wxString& text, size_t at, size_t count, int& value)
{
    value = 0;
    // There is no bounds check; ParseFields has already required exactly 19 characters.
    for (size_t i = at; i < at + count; ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<int>(c.GetValue() - '0');
    }
    return true;
}

struct tm TmOf(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A value of -1 lets mktime decide whether summer time applies.
    fields.tm_isdst = -1;
    return fields;
}

// The offset east of UTC that the local time zone gives that local time.
bool OffsetAt(int year, int month, int day, int hour, int minute, int second, long& offset)
{
    struct tm local = TmOf(year, month, day, hour, minute, second);
    struct tm universal = local;
    const time_t asLocal = std::mktime(&local);
    // A local time skipped by a clock change comes back from mktime with its hour or minute moved,
    // so it is refused.
    if (asLocal == static_cast<time_t>(-1) || local.tm_hour != hour || local.tm_min != minute)
        return false;
    // timegm reads the same fields as UTC. With a zone at UTC+2, 12:00 gives a timegm value 7200
    // seconds above the mktime value, an offset of 7200.
    offset = static_cast<long>(timegm(&universal) - asLocal);
    return true;
}

}  // namespace

bool LocalDateReader::ParseFields(const wxString& text, Fields& fields)
{
    // YYYY-MM-DDThh:mm:ss
    if (text.length() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return false;
    if (!Digits(text, 0, 4, fields.year) || !Digits(text, 5, 2, fields.month) || !Digits(text, 8, 2, fields.day) ||
        !Digits(text, 11, 2, fields.hour) || !Digits(text, 14, 2, fields.minute) ||
        !Digits(text, 17, 2, fields.second))
        return false;
    // The years for which the toolkit asks the C library too; it reads
    // others without summer time.
    return fields.year >= 1971 && fields.year <= 2037 && fields.month >= 1 && fields.month <= 12 &&
           fields.day >= 1 && fields.day <= DaysInMonth(fields.year, fields.month) && fields.hour <= 23 &&
           fields.minute <= 59 && fields.second <= 59;
}

bool LocalDateReader::SteadyOffsetOf(const Fields& fields, long& offset)
{
    // Each date gets a distinct key, since month ≥ 1 and day ≥ 1. For example, 2024-03-15 gives
    // (24288+3)*31+15 = 753036.
    const long key = (static_cast<long>(fields.year) * 12 + fields.month) * 31 + fields.day;
    auto found = days.find(key);
    if (found == days.end()) {
        DayOffset day;
        long first = 0;
        long last = 0;
        // A day whose offset differs at its two ends, or whose lookup fails, is cached as
        // unsteady, so mktime is not asked again for that day.
        day.steady = OffsetAt(fields.year, fields.month, fields.day, 0, 0, 0, first) &&
                     OffsetAt(fields.year, fields.month, fields.day, 23, 59, 59, last) && first == last;
        day.offset = first;
        found = days.emplace(key, day).first;
    }
    offset = found->second.offset;
    return found->second.steady;
}

bool LocalDateReader::Parse(const wxString& text, wxDateTime& date)
{
    Fields fields{};
    long offset = 0;
    if (ParseFields(text, fields) && SteadyOffsetOf(fields, offset)) {
        struct tm universal = TmOf(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second);
        // Local 12:00 at offset 7200 becomes 10:00 UTC.
        date = wxDateTime(static_cast<time_t>(timegm(&universal) - offset));
        return true;
    }
    // Everything the steady path refuses goes to wxWidgets' own parser, which also decides whether
    // the text is valid.
    return date.ParseISOCombined(text, 'T');
}
