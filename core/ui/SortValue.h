#pragma once

// What a list's column that shows a value (a time, a duration, a size, a
// count) sorts by: the value itself, kept beside the text the cell shows.
// The text sorts wrongly: "01:15PM" before "09:00AM", "100:00:00" before
// "99:00:00". A cell that shows no value (empty, "Never", "Disabled", a size
// not known yet) has none.

#include <cstdint>

#include <wx/datetime.h>

class SortValue {
public:
    // No value.
    SortValue() = default;
    explicit SortValue(int64_t number) : number(number), known(true) {}
    // The time's value; none for an invalid time.
    static SortValue Of(const wxDateTime& time);

    bool IsKnown() const { return known; }
    // 0 when not known.
    int64_t Number() const { return number; }

    bool operator==(const SortValue& other) const { return known == other.known && number == other.number; }
    bool operator!=(const SortValue& other) const { return !(*this == other); }

private:
    int64_t number = 0;
    bool known = false;
};

// Where one row goes against another in a list sorted by a column of
// values: negative when the row of `a` comes first, positive when the row of
// `b` does, 0 only for the same row. `aArrival` and `bArrival` tell the order
// in which the rows came to the list (any increasing numbers).
// - Values go in the order asked for.
// - Equal values go in the order the rows came, reversed when descending,
//   so that one direction shows the rows of the other upside down.
// - Rows without a value come after all the others in both directions,
//   together, in the order they came.
int CompareRowsByValue(const SortValue& a, uint64_t aArrival, const SortValue& b, uint64_t bArrival,
                       bool ascending);
