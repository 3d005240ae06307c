/*
 * Gives list cells a number to sort by and orders rows by it. Rows without a value go last, and
 * rows that tie keep the order in which they arrived.
 */
#include "core/ui/SortValue.h"

#include <wx/longlong.h>

namespace {

// -1, 0 or 1 as `a` is below, equal to or above `b`.
template <typename Number>
int ThreeWay(Number a, Number b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

SortValue SortValue::Of(const wxDateTime& time)
{
    // An invalid time gets no value, so its row sorts after every known time.
    return time.IsValid() ? SortValue(time.GetValue().GetValue()) : SortValue();
}

int CompareRowsByValue(const SortValue& a, uint64_t aArrival, const SortValue& b, uint64_t bArrival,
                       bool ascending)
{
    const int byArrival = ThreeWay(aArrival, bArrival);
    if (!a.IsKnown() || !b.IsKnown()) {
        if (a.IsKnown() != b.IsKnown())
            return a.IsKnown() ? -1 : 1;
        return byArrival;
    }
    const int byValue = ThreeWay(a.Number(), b.Number());
    const int order = byValue != 0 ? byValue : byArrival;
    // Negating the whole order also reverses the arrival tie-break, so descending shows ascending
    // upside down.
    return ascending ? order : -order;
}
