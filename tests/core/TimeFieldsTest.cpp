/*
 * Checks TimeFields, a keyboard editor for a time split into hours, minutes, seconds and, for the
 * 12-hour kind, an AM/PM field (indexes 0 to 3). Each test builds a fresh TimeFields of one kind,
 * gives it a value with SetValue, picks a field and feeds keys through OnKey, then reads back the
 * time, the text from Format, the selections, the spin range or the field under a character.
 * Digits build a number over up to two keys and are kept within the field's range. Arrows, letters
 * and tab act by field and by kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/defs.h>

#include "core/ui/TimeFields.h"

namespace {

using Kind = TimeFields::Kind;

// One key case: the time it starts from, the index of the field to select, the keys fed in order
// and the time expected once they are fed.
struct KeyCase {
    const char* name;
    Kind kind;
    TimeOfDay start;
    int field;
    std::vector<int> keys;
    TimeOfDay expected;
};

// A new TimeFields for each case, so no half-typed digit carries over between cases; the value is
// set before the field is selected.
TimeOfDay Typed(const KeyCase& c)
{
    TimeFields fields(c.kind);
    fields.SetValue(c.start);
    fields.SelectField(c.field);
    for (const int key : c.keys)
        fields.OnKey(key);
    return fields.GetValue();
}

}  // namespace

TEST(TimeFieldsTest, KeysSetTheCurrentFieldWithinItsRange)
{
    const TimeOfDay threePm{15, 0, 0};
    // From 3 PM, '1' alone in the hours gives 13, the first digit kept in the afternoon, and
    // '1','1' gives 11, read as a 24-hour hour. '2','5' would be 25, out of range, so the hour of
    // the first digit stays: 2 PM, 14. An interval has no afternoon: '2','4' stays 2 and '1' from
    // 15 gives 1.
    const std::vector<KeyCase> cases = {
        {"first digit keeps the afternoon", Kind::TimeOfDay12h, threePm, 0, {'1'}, {13, 0, 0}},
        {"two digits read as a 24-hour hour", Kind::TimeOfDay12h, threePm, 0, {'1', '1'}, {11, 0, 0}},
        {"2 then 2 is 22", Kind::TimeOfDay12h, threePm, 0, {'2', '2'}, {22, 0, 0}},
        {"2 then 5 keeps the first digit's hour", Kind::TimeOfDay12h, threePm, 0, {'2', '5'}, {14, 0, 0}},
        {"0 then 9 in the morning", Kind::TimeOfDay12h, {8, 0, 0}, 0, {'0', '9'}, {9, 0, 0}},
        {"2 then 3 is 11 PM", Kind::TimeOfDay12h, {8, 0, 0}, 0, {'2', '3'}, {23, 0, 0}},
        {"seconds 7 then 3 stays 07", Kind::TimeOfDay12h, threePm, 2, {'7', '3'}, {15, 0, 7}},
        {"minutes 4 then 5", Kind::TimeOfDay12h, threePm, 1, {'4', '5'}, {15, 45, 0}},
        {"three digits start a new number", Kind::TimeOfDay12h, threePm, 1, {'4', '5', '2'}, {15, 2, 0}},
        {"up at 23 stays", Kind::TimeOfDay12h, {23, 0, 0}, 0, {WXK_UP}, {23, 0, 0}},
        {"down at 0 stays", Kind::TimeOfDay12h, {0, 0, 0}, 0, {WXK_DOWN}, {0, 0, 0}},
        {"minutes stop at 59", Kind::TimeOfDay12h, {1, 59, 0}, 1, {WXK_UP}, {1, 59, 0}},
        {"seconds stop at 0", Kind::TimeOfDay12h, {1, 0, 0}, 2, {WXK_DOWN}, {1, 0, 0}},
        {"up in AM/PM gives PM", Kind::TimeOfDay12h, {3, 4, 5}, 3, {WXK_UP}, {15, 4, 5}},
        {"p gives PM", Kind::TimeOfDay12h, {3, 4, 5}, 3, {'p'}, {15, 4, 5}},
        {"P at PM stays", Kind::TimeOfDay12h, {15, 4, 5}, 3, {'P'}, {15, 4, 5}},
        {"down in AM/PM gives AM", Kind::TimeOfDay12h, {15, 4, 5}, 3, {WXK_DOWN}, {3, 4, 5}},
        {"a gives AM", Kind::TimeOfDay12h, {12, 0, 0}, 3, {'A'}, {0, 0, 0}},
        {"2 in AM/PM gives PM", Kind::TimeOfDay12h, {9, 0, 0}, 3, {'2'}, {21, 0, 0}},
        {"a in minutes does nothing", Kind::TimeOfDay12h, {15, 4, 5}, 1, {'a'}, {15, 4, 5}},
        {"other keys do nothing", Kind::TimeOfDay12h, {15, 4, 5}, 0, {'x', '-', WXK_BACK, WXK_DELETE}, {15, 4, 5}},
        {"an arrow ends a half-typed number", Kind::TimeOfDay12h, {8, 0, 0}, 1, {'4', WXK_RIGHT, WXK_LEFT, '5'},
         {8, 5, 0}},
        {"interval 1 then 5 is 15 hours", Kind::Interval, {0, 0, 0}, 0, {'1', '5'}, {15, 0, 0}},
        {"interval 2 then 4 keeps 2", Kind::Interval, {0, 0, 0}, 0, {'2', '4'}, {2, 0, 0}},
        {"interval first digit ignores the afternoon", Kind::Interval, {15, 0, 0}, 0, {'1'}, {1, 0, 0}},
        {"interval up at 23 stays", Kind::Interval, {23, 0, 0}, 0, {WXK_UP}, {23, 0, 0}},
        {"interval letters do nothing", Kind::Interval, {2, 3, 4}, 2, {'a', 'p'}, {2, 3, 4}},
        {"interval minutes 4 then 5", Kind::Interval, {0, 0, 0}, 1, {'4', '5'}, {0, 45, 0}},
    };
    // Each result must also be valid, so that no run of keys leaves a field out of range.
    for (const KeyCase& c : cases) {
        const TimeOfDay got = Typed(c);
        EXPECT_EQ(got, c.expected) << c.name << ": got " << got.hour << ":" << got.minute << ":" << got.second;
        EXPECT_TRUE(got.IsValid()) << c.name;
    }
}

TEST(TimeFieldsTest, TextsAndSelectionsKeepTheirPlaces)
{
    struct TextCase {
        Kind kind;
        TimeOfDay time;
        const char* text;
    };
    // A one-digit hour is led by a blank and hour 0 shows as 12 AM; an interval ends in a blank
    // where AM/PM would stand, so both kinds keep each field at the same character places.
    const std::vector<TextCase> cases = {
        {Kind::TimeOfDay12h, {0, 0, 0}, "12:00:00 AM"},  {Kind::TimeOfDay12h, {12, 0, 0}, "12:00:00 PM"},
        {Kind::TimeOfDay12h, {13, 5, 9}, " 1:05:09 PM"}, {Kind::TimeOfDay12h, {9, 5, 0}, " 9:05:00 AM"},
        {Kind::Interval, {0, 0, 0}, " 0:00:00 "},        {Kind::Interval, {23, 59, 59}, "23:59:59 "},
    };
    for (const TextCase& c : cases) {
        TimeFields fields(c.kind);
        fields.SetValue(c.time);
        EXPECT_EQ(std::string(fields.Format().utf8_str()), c.text);
    }
    TimeFields time(Kind::TimeOfDay12h);
    // In " 9:05:00 AM" the minutes are characters 3 to 5; the AM/PM selection starts at 9 with -1
    // as its end.
    EXPECT_EQ(time.SelectionOf(TimeFields::Minutes), std::make_pair(3L, 5L));
    EXPECT_EQ(time.SelectionOf(TimeFields::AmPm), std::make_pair(9L, -1L));
    // Indexes past the last field of the kind, or below 0, are refused, and the current field
    // stays Hours.
    EXPECT_FALSE(time.SelectField(4));
    EXPECT_FALSE(TimeFields(Kind::Interval).SelectField(3));
    EXPECT_FALSE(time.SelectField(-1));
    EXPECT_EQ(time.GetField(), TimeFields::Hours);
}

TEST(TimeFieldsTest, ArrowsMoveBetweenFieldsAndStopAtTheEnds)
{
    TimeFields time(Kind::TimeOfDay12h);
    // Left at the first field still reports a change of selection; Right past the last field stops
    // there, and on the interval's seconds it reports no effect.
    EXPECT_EQ(time.OnKey(WXK_LEFT), TimeFields::Effect::Selection);
    EXPECT_EQ(time.GetField(), TimeFields::Hours);
    for (int i = 0; i < 5; ++i)
        time.OnKey(WXK_RIGHT);
    EXPECT_EQ(time.GetField(), TimeFields::AmPm);

    TimeFields interval(Kind::Interval);
    for (int i = 0; i < 5; ++i)
        interval.OnKey(WXK_RIGHT);
    EXPECT_EQ(interval.GetField(), TimeFields::Seconds);
    EXPECT_EQ(interval.OnKey(WXK_RIGHT), TimeFields::Effect::None);
}

TEST(TimeFieldsTest, SpinFollowsTheCurrentField)
{
    TimeFields time(Kind::TimeOfDay12h);
    time.SetValue({15, 30, 45});
    // The spin range is the current field's: 0 to 23 for hours, 0 to 59 for seconds, and 1 to 2
    // for AM/PM, where 2 stands for PM, so 15:30:45 sits at 2 and 1:00:00 at 1.
    EXPECT_EQ(time.SpinRange(), std::make_pair(0, 23));
    EXPECT_EQ(time.SpinPosition(), 15);
    time.SelectField(TimeFields::AmPm);
    EXPECT_EQ(time.SpinRange(), std::make_pair(1, 2));
    EXPECT_EQ(time.SpinPosition(), 2);
    time.SetValue({1, 0, 0});
    EXPECT_EQ(time.SpinPosition(), 1);
    time.SelectField(TimeFields::Seconds);
    EXPECT_EQ(time.SpinRange(), std::make_pair(0, 59));
}

TEST(TimeFieldsTest, ACharacterBelongsToTheFieldItShowsOrFollows)
{
    TimeFields time(Kind::TimeOfDay12h);
    TimeFields interval(Kind::Interval);
    // " 9:05:00 AM": the separator before a field and the blank before AM/PM
    // go with the field after them; the end of an interval with its hours.
    const int timeFields[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3};
    // Position 11 is one past the last character of the text and still goes with AM/PM.
    for (long position = 0; position < 12; ++position)
        EXPECT_EQ(time.FieldAtCharacter(" 9:05:00 AM", position), timeFields[position]) << position;
    const int intervalFields[] = {0, 0, 1, 1, 1, 2, 2, 2, 0, 0};
    for (long position = 0; position < 10; ++position)
        EXPECT_EQ(interval.FieldAtCharacter(" 2:30:00 ", position), intervalFields[position]) << position;
}

TEST(TimeFieldsTest, TabIsPassedOnAndChangesNothing)
{
    TimeFields time(Kind::TimeOfDay12h);
    time.SetValue({8, 0, 0});
    time.SelectField(TimeFields::Minutes);
    time.OnKey('4');
    // The '4' typed before tab is already the minutes' value, and tab changes neither it nor the
    // field; backspace does nothing.
    EXPECT_EQ(time.OnKey(WXK_TAB), TimeFields::Effect::PassOn);
    EXPECT_EQ(time.OnKey(WXK_NUMPAD_TAB), TimeFields::Effect::PassOn);
    EXPECT_EQ(time.GetValue(), (TimeOfDay{8, 4, 0}));
    EXPECT_EQ(time.GetField(), TimeFields::Minutes);
    EXPECT_EQ(time.OnKey(WXK_BACK), TimeFields::Effect::None);
}

TEST(TimeFieldsTest, AnInvalidValueGivesTheDefault)
{
    // Out of range parts give the kind's default: 12:00:00 for the 12-hour kind, 0:00:00 for an
    // interval.
    TimeFields time(Kind::TimeOfDay12h);
    time.SetValue({25, 61, -1});
    EXPECT_EQ(time.GetValue(), (TimeOfDay{12, 0, 0}));
    TimeFields interval(Kind::Interval);
    interval.SetValue({3, 70, 0});
    EXPECT_EQ(interval.GetValue(), (TimeOfDay{0, 0, 0}));
}
