#include "jobs/ScheduleCalculator.h"

#include <wx/longlong.h>

namespace {

// Fixed English names: the names stored in job files must not follow the
// locale, so the toolkit's (localised) day names are never used.
const char* const kWeekDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Days from Monday, with Sunday as the last day of the week.
int DaysFromMonday(int weekDay)
{
    return (weekDay + 6) % 7;
}

}  // namespace

wxString WeekDayName(int weekDay)
{
    return weekDay >= 0 && weekDay <= 6 ? wxString(kWeekDayNames[weekDay]) : wxString();
}

int WeekDayNumber(const wxString& name)
{
    for (int day = 0; day < 7; ++day) {
        if (name == kWeekDayNames[day])
            return day;
    }
    return -1;
}

wxDateTime WholeSeconds(const wxDateTime& when)
{
    const wxLongLong_t milliseconds = when.GetValue().GetValue();
    return wxDateTime(wxLongLong(milliseconds - milliseconds % 1000));
}

int LocalWeekDay(const wxDateTime& when)
{
    return when.GetTm(wxDateTime::Local).GetWeekDay();
}

wxDateTime OnSameDate(const wxDateTime& day, const TimeOfDay& time)
{
    if (!day.IsValid() || !time.IsValid())
        return wxDateTime();
    const wxDateTime::Tm tm = day.GetTm(wxDateTime::Local);
    // Placed through mktime: a time that the clock skips on that date comes
    // out moved forward by the change, as the system reads it.
    return wxDateTime(tm.mday, tm.mon, tm.year, static_cast<wxDateTime::wxDateTime_t>(time.hour),
                      static_cast<wxDateTime::wxDateTime_t>(time.minute),
                      static_cast<wxDateTime::wxDateTime_t>(time.second));
}

wxDateTime OnDateAfter(const wxDateTime& day, int days, const TimeOfDay& time)
{
    if (!day.IsValid())
        return wxDateTime();
    // Counted from noon, so that a day of 23 or 25 hours still lands on the
    // intended calendar date.
    wxDateTime noon = OnSameDate(day, TimeOfDay{12, 0, 0});
    noon += wxDateSpan::Days(days);
    return OnSameDate(noon, time);
}

wxDateTime OnWeekDayOfSameWeek(const wxDateTime& day, int weekDay, const TimeOfDay& time)
{
    if (!day.IsValid())
        return wxDateTime();
    return OnDateAfter(day, DaysFromMonday(weekDay) - DaysFromMonday(LocalWeekDay(day)), time);
}

bool IsSameLocalDate(const wxDateTime& a, const wxDateTime& b)
{
    const wxDateTime::Tm ta = a.GetTm(wxDateTime::Local);
    const wxDateTime::Tm tb = b.GetTm(wxDateTime::Local);
    return ta.year == tb.year && ta.mon == tb.mon && ta.mday == tb.mday;
}

wxDateTime AddMilliseconds(const wxDateTime& when, int64_t milliseconds)
{
    return wxDateTime(wxLongLong(when.GetValue().GetValue() + milliseconds));
}
