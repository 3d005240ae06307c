// How the rows of a list sorted by a column of values go: by the value,
// in both directions, rows without a value last and together.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/datetime.h>

#include "core/Format.h"
#include "core/ui/SortValue.h"

namespace {

// A row of a list: the text it shows and the value it sorts by.
struct ListedRow {
    wxString text;
    SortValue value;
    uint64_t arrival;
};

// The rows' texts, sorted as the list sorts them.
std::vector<std::string> SortedTexts(std::vector<ListedRow> rows, bool ascending)
{
    std::sort(rows.begin(), rows.end(), [ascending](const ListedRow& a, const ListedRow& b) {
        return CompareRowsByValue(a.value, a.arrival, b.value, b.arrival, ascending) < 0;
    });
    std::vector<std::string> texts;
    for (const ListedRow& row : rows)
        texts.push_back(row.text.utf8_string());
    return texts;
}

}  // namespace

TEST(SortValueTest, RowsGoByValueThenByArrivalAndRowsWithoutAValueLastEitherWay)
{
    const SortValue none;
    const struct {
        const char* what;
        SortValue a;
        uint64_t aArrival;
        SortValue b;
        uint64_t bArrival;
        int ascending;  // the sign of the result; descending: as given below
        int descending;
    } cases[] = {
        {"smaller value first", SortValue(5), 2, SortValue(7), 1, -1, 1},
        {"larger value", SortValue(7), 1, SortValue(5), 2, 1, -1},
        {"negative values", SortValue(-3), 1, SortValue(2), 2, -1, 1},
        {"the extremes", SortValue(INT64_MIN), 2, SortValue(INT64_MAX), 1, -1, 1},
        {"equal values: earlier arrival first, reversed descending", SortValue(5), 1, SortValue(5), 2, -1, 1},
        {"equal values, later arrival", SortValue(5), 2, SortValue(5), 1, 1, -1},
        {"a value before none", SortValue(5), 2, none, 1, -1, -1},
        {"none after a value", none, 1, SortValue(INT64_MAX), 2, 1, 1},
        {"none after the smallest value", none, 1, SortValue(INT64_MIN), 2, 1, 1},
        {"nones by arrival in both directions", none, 1, none, 2, -1, -1},
        {"nones, later arrival", none, 2, none, 1, 1, 1},
        {"the same row", SortValue(5), 3, SortValue(5), 3, 0, 0},
        {"the same row without a value", none, 3, none, 3, 0, 0},
    };
    const auto sign = [](int number) { return (number > 0) - (number < 0); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sign(CompareRowsByValue(c.a, c.aArrival, c.b, c.bArrival, true)), c.ascending);
        EXPECT_EQ(sign(CompareRowsByValue(c.a, c.aArrival, c.b, c.bArrival, false)), c.descending);
    }
}

TEST(SortValueTest, AnInvalidTimeHasNoValueAndTimesGoInTheirOrder)
{
    EXPECT_FALSE(SortValue::Of(wxDateTime()).IsKnown());
    EXPECT_FALSE(SortValue().IsKnown());
    const wxDateTime earlier(1, wxDateTime::Mar, 2016, 9, 0, 0);
    const wxDateTime later(1, wxDateTime::Mar, 2016, 13, 15, 0);
    EXPECT_TRUE(SortValue::Of(earlier).IsKnown());
    EXPECT_LT(SortValue::Of(earlier).Number(), SortValue::Of(later).Number());
    EXPECT_EQ(SortValue::Of(later), SortValue::Of(later));
    EXPECT_NE(SortValue::Of(later), SortValue());
    EXPECT_NE(SortValue(0), SortValue()) << "0 is a value";
}

// Five backups of one day: as text, the 12-hour clock put 01:15PM first.
TEST(SortValueTest, TimesOfOneDaySortByTheTimeNotByTheTextsTwelveHourClock)
{
    std::vector<ListedRow> rows;
    uint64_t arrival = 0;
    const struct {
        wxDateTime::wxDateTime_t hour;
        wxDateTime::wxDateTime_t minute;
    } times[] = {{13, 15}, {9, 0}, {15, 40}, {11, 30}, {12, 10}};
    for (const auto& time : times) {
        const wxDateTime created(5, wxDateTime::Mar, 2016, time.hour, time.minute, 0);
        rows.push_back({FormatDateTime(created), SortValue::Of(created), ++arrival});
    }
    // Rows whose time is not known: an empty cell and "Never".
    rows.insert(rows.begin() + 2, {"", SortValue(), ++arrival});
    rows.push_back({"Never", SortValue(), ++arrival});

    EXPECT_EQ(SortedTexts(rows, true),
              (std::vector<std::string>{"2016-03-05 - 09:00:00AM", "2016-03-05 - 11:30:00AM", "2016-03-05 - 12:10:00PM",
                                        "2016-03-05 - 01:15:00PM", "2016-03-05 - 03:40:00PM", "", "Never"}));
    EXPECT_EQ(SortedTexts(rows, false),
              (std::vector<std::string>{"2016-03-05 - 03:40:00PM", "2016-03-05 - 01:15:00PM", "2016-03-05 - 12:10:00PM",
                                        "2016-03-05 - 11:30:00AM", "2016-03-05 - 09:00:00AM", "", "Never"}));
}
