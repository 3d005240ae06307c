/*
 * Holds a picker's hours, minutes and seconds and turns wx key codes into changes of the current
 * field. OnKey dispatches digits, arrows and the AM/PM letters. OnDigit uses firstDigitTyped to
 * join two keystrokes into one two-digit number. Keys change the value only through SetFieldValue,
 * which rejects out-of-range numbers, so typing never leaves an invalid time. SelectionOf and
 * FieldAtCharacter both depend on the fixed layout of the text that Format produces.
 */
#include "core/ui/TimeFields.h"

#include <wx/defs.h>
#include <wx/translation.h>

// `value` is declared after `kind`, so kind is already set when DefaultValue reads it here.
TimeFields::TimeFields(Kind kind) : kind(kind), value(DefaultValue()) {}

TimeOfDay TimeFields::DefaultValue() const
{
    // Hour 12 is noon, so the default time of day shows as "12:00:00 PM".
    return kind == Kind::TimeOfDay12h ? TimeOfDay{12, 0, 0} : TimeOfDay{0, 0, 0};
}

void TimeFields::SetValue(const TimeOfDay& time)
{
    value = time.IsValid() ? time : DefaultValue();
}

bool TimeFields::SelectField(int newField)
{
    if (newField < 0 || newField >= FieldCount())
        return false;
    field = newField;
    return true;
}

void TimeFields::SetFieldValue(unsigned v)
{
    switch (field) {
    case Hours:
        if (v < 24)
            value.hour = static_cast<int>(v);
        break;
    case Minutes:
        if (v < 60)
            value.minute = static_cast<int>(v);
        break;
    case Seconds:
        if (v < 60)
            value.second = static_cast<int>(v);
        break;
    // These values switch the half-day and keep the 12-hour reading. For example, 1 (AM) turns 15
    // into 3, and 2 (PM) turns 3 into 15. Asking for the half already held changes nothing.
    case AmPm:
        if (v == 1 && IsPM())
            value.hour -= 12;
        else if (v == 2 && !IsPM())
            value.hour += 12;
        break;
    }
}

int TimeFields::Hour12() const
{
    // Both 0 and 12 give 12: hour 0 shows as 12 AM, and hour 12 as 12 PM.
    const int hour = value.hour % 12;
    return hour == 0 ? 12 : hour;
}

wxString TimeFields::Format() const
{
    // The trailing blank ends the seconds, which lets FieldAtCharacter find the end of the seconds
    // by the last blank.
    if (kind == Kind::Interval)
        return wxString::Format(wxGetTranslation("%2d:%02d:%02d "), value.hour, value.minute, value.second);
    return wxString::Format(wxGetTranslation("%2d:%02d:%02d %s"), Hour12(), value.minute, value.second,
                            IsPM() ? wxGetTranslation("PM") : wxGetTranslation("AM"));
}

// These offsets assume Format's text: hours at 0–2, minutes at 3–5, seconds at 6–8, and AM/PM from
// 9 to the end.
std::pair<long, long> TimeFields::SelectionOf(int aField) const
{
    switch (aField) {
    case Minutes:
        return {3, 5};
    case Seconds:
        return {6, 8};
    case AmPm:
        return {9, -1};
    default:
        return {0, 2};
    }
}

std::pair<int, int> TimeFields::SpinRange() const
{
    switch (field) {
    case Hours:
        return {0, 23};
    case AmPm:
        // AM is 1 and PM is 2, the same numbers that SetFieldValue takes for the AmPm field.
        return {1, 2};
    default:
        return {0, 59};
    }
}

int TimeFields::SpinPosition() const
{
    if (field == AmPm)
        return IsPM() ? 2 : 1;
    return static_cast<int>(FieldValue());
}

unsigned TimeFields::FieldValue() const
{
    switch (field) {
    case Minutes:
        return static_cast<unsigned>(value.minute);
    case Seconds:
        return static_cast<unsigned>(value.second);
    case AmPm:
        return IsPM() ? 2 : 1;
    default:
        return static_cast<unsigned>(value.hour);
    }
}

TimeFields::Effect TimeFields::OnKey(int keyCode)
{
    if (keyCode >= '0' && keyCode <= '9')
        return OnDigit(keyCode - '0');
    switch (keyCode) {
    case WXK_TAB:
    case WXK_NUMPAD_TAB:
        // Tab is not consumed, so the window can move the focus to the next control.
        return Effect::PassOn;
    case WXK_LEFT:
        return OnArrowLeft();
    case WXK_RIGHT:
        return OnArrowRight();
    case WXK_UP:
        return OnArrowUpDown(+1);
    case WXK_DOWN:
        return OnArrowUpDown(-1);
    default:
        break;
    }
    // The letters count only in the AM/PM field of a time of day; everywhere else they do nothing.
    if (kind == Kind::TimeOfDay12h && field == AmPm) {
        if (keyCode == 'a' || keyCode == 'A') {
            SetFieldValue(1);
            return Effect::Value;
        }
        if (keyCode == 'p' || keyCode == 'P') {
            SetFieldValue(2);
            return Effect::Value;
        }
    }
    return Effect::None;
}

TimeFields::Effect TimeFields::OnDigit(int digit)
{
    const bool halfDay = kind == Kind::TimeOfDay12h;
    if (!firstDigitTyped) {
        // A first digit in the hours of an afternoon time stays in the afternoon. For example,
        // typing 3 at 15:xx sets 15, not 3.
        const bool inAfternoon = halfDay && field == Hours && IsPM();
        SetFieldValue(static_cast<unsigned>(inAfternoon ? digit + 12 : digit));
        firstDigitTyped = true;
        return Effect::Value;
    }
    unsigned number = 0;
    switch (field) {
    case Hours:
        // The hour the first digit set, read back as that digit.
        number = static_cast<unsigned>((halfDay && IsPM() ? value.hour - 12 : value.hour) * 10 + digit);
        break;
    case Minutes:
        // After the first digit, minute % 10 is that digit. So 4 then 7 gives 47, while 7 then 4
        // gives 74, which is rejected and leaves 7.
        number = static_cast<unsigned>(value.minute % 10 * 10 + digit);
        break;
    case Seconds:
        number = static_cast<unsigned>(value.second % 10 * 10 + digit);
        break;
    case AmPm:
        // A second digit in the AM/PM field only sets the half already held.
        number = IsPM() ? 2 : 1;
        break;
    }
    SetFieldValue(number);
    // The field is not advanced, so the next digit starts a new number in the same field.
    firstDigitTyped = false;
    return Effect::Value;
}

TimeFields::Effect TimeFields::OnArrowLeft()
{
    // Moving to another field abandons any half-typed number.
    firstDigitTyped = false;
    if (field > Hours)
        SelectField(field - 1);
    return Effect::Selection;
}

TimeFields::Effect TimeFields::OnArrowRight()
{
    firstDigitTyped = false;
    if (field + 1 < FieldCount()) {
        SelectField(field + 1);
        return Effect::Selection;
    }
    // The last field of a time selects itself again; an interval's stays.
    return kind == Kind::TimeOfDay12h ? Effect::Selection : Effect::None;
}

TimeFields::Effect TimeFields::OnArrowUpDown(int step)
{
    firstDigitTyped = false;
    if (field == AmPm)
        SetFieldValue(step > 0 ? 2 : 1);
    else
        // Below zero the unsigned value is out of range and ignored.
        SetFieldValue(static_cast<unsigned>(static_cast<int>(FieldValue()) + step));
    return Effect::Value;
}

int TimeFields::FieldAtCharacter(const wxString& shown, long position) const
{
    // npos counts as "not before", so text that lacks the separator falls through to the next
    // test.
    const auto before = [&](wxString::size_type boundary) {
        return boundary != wxString::npos && position < static_cast<long>(boundary);
    };
    if (before(shown.find(':')))
        return Hours;
    if (before(shown.rfind(':')))
        return Minutes;
    if (before(shown.rfind(' ')))
        return Seconds;
    // In an interval, positions after the last blank, or text with no separators at all, map back
    // to the hours.
    return kind == Kind::TimeOfDay12h ? AmPm : Hours;
}
