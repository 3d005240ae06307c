#pragma once

// What the time and interval pickers hold and how their keys change it,
// without the windows: the hours, minutes and seconds, the field being
// edited, and the digit typed first. A time of day is shown on the 12-hour
// clock with AM/PM as a fourth field; an interval on the 24-hour pattern
// with three fields. Values are plain hours, minutes and seconds, so no
// date (and no change of the clock on that date) can alter them.

#include <utility>

#include <wx/string.h>

#include "jobs/TimeOfDay.h"

class TimeFields {
public:
    enum class Kind { TimeOfDay12h, Interval };
    enum Field { Hours = 0, Minutes = 1, Seconds = 2, AmPm = 3 };

    // What a key did: nothing, moved or renewed the selection only, or set a
    // field (the text is then shown again and a change is announced, even
    // when the value stayed). A key that moves to another control is not the
    // picker's: it is passed on.
    enum class Effect { None, Selection, Value, PassOn };

    explicit TimeFields(Kind kind);

    Kind GetKind() const { return kind; }
    int FieldCount() const { return kind == Kind::TimeOfDay12h ? 4 : 3; }

    TimeOfDay GetValue() const { return value; }
    // An invalid value (a damaged job file) counts as the default: 12:00:00
    // for a time of day, 0:00:00 for an interval.
    void SetValue(const TimeOfDay& time);
    TimeOfDay DefaultValue() const;

    int GetField() const { return field; }
    // Makes the field current; false, and nothing changes, for a number the
    // kind has no field of.
    bool SelectField(int newField);
    // Sets the current field when `v` is in its range; a value out of range
    // changes nothing (no wrap-around).
    void SetFieldValue(unsigned v);

    // The hour on the 12-hour clock, 1 to 12.
    int Hour12() const;
    bool IsPM() const { return value.hour >= 12; }

    // " 9:05:00 AM" or " 2:30:00 ".
    wxString Format() const;
    // The characters selected for a field: from, to (-1: to the end).
    std::pair<long, long> SelectionOf(int aField) const;
    std::pair<long, long> CurrentSelection() const { return SelectionOf(field); }
    // The spin part's range and position for the current field.
    std::pair<int, int> SpinRange() const;
    int SpinPosition() const;

    // A key typed into the text part (a wx key code).
    Effect OnKey(int keyCode);
    // The field of the character at `position` of the text `shown`: up to
    // its first ':' the hours, then up to its last ':' the minutes, up to its
    // last blank the seconds, and from there AM/PM (the hours in an
    // interval, whose last blank ends it).
    int FieldAtCharacter(const wxString& shown, long position) const;
    // A click or the spin part ends a half-typed number.
    void ForgetFirstDigit() { firstDigitTyped = false; }
    bool IsFirstDigitTyped() const { return firstDigitTyped; }

private:
    Effect OnDigit(int digit);
    Effect OnArrowLeft();
    Effect OnArrowRight();
    Effect OnArrowUpDown(int step);
    unsigned FieldValue() const;

    Kind kind;
    TimeOfDay value;
    int field = Hours;
    bool firstDigitTyped = false;
};
