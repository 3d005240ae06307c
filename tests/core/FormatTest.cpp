/*
 * Checks the text conversions of Format.h against fixed tables of inputs and expected strings:
 * date and timestamp text, durations and their parsing back, file sizes, string-to-number and flag
 * conversions, and random letter names. Each table is walked in a loop, and the input is streamed
 * into the assertion message so that a failing row names itself. The date cases run under a
 * fixture that pins the process time zone to UTC. The file-size case switches the locale to German
 * to show that the decimal point stays a dot.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/intl.h>

#include "core/Format.h"

namespace {

// Fixture for the tests that build wall-clock times: it pins the process time zone, so the times
// built by At read back as the same hour on any machine.
class UtcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Changing TZ does not by itself change what the C time functions use. tzset must follow
        // so that the new value is read before any conversion.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// Takes the month counted from 1, as people write it. The wxDateTime constructor wants a
// zero-based Month enum, so month - 1 turns March, 3, into 2.
wxDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1), year,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

}  // namespace

// Hour 0 prints as 00 with AM rather than 12, noon prints as 12 with PM, and 13 becomes 01 with
// PM. The timestamp name pads every field to two digits and joins them with dashes.
TEST_F(UtcTest, DateTimesShowOnATwelveHourClock)
{
    const struct {
        wxDateTime when;
        const char* expected;
    } cases[] = {
        {At(2016, 3, 5, 0, 7, 9), "2016-03-05 - 00:07:09AM"},
        {At(2016, 3, 5, 11, 59, 59), "2016-03-05 - 11:59:59AM"},
        {At(2016, 3, 5, 12, 0, 0), "2016-03-05 - 12:00:00PM"},
        {At(2016, 3, 5, 13, 0, 1), "2016-03-05 - 01:00:01PM"},
        {At(2016, 3, 5, 23, 59, 59), "2016-03-05 - 11:59:59PM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.when), c.expected);
    EXPECT_EQ(TimestampName(At(2017, 1, 9, 8, 5, 3)), "2017-01-09-08-05-03");
}

TEST(FormatTest, DurationsAreNotWrappedAtADay)
{
    EXPECT_EQ(FormatDuration(0), "00:00:00");
    EXPECT_EQ(FormatDuration(3661), "01:01:01");
    // 90000 seconds is 25 hours: the hour field keeps counting past 24 instead of rolling over
    // into days. 3661 is 1 h 1 min 1 s.
    EXPECT_EQ(FormatDuration(90000), "25:00:00");
}

// The index of past operations keeps a duration only as its text: the list
// sorts by the seconds read back from it.
TEST(FormatTest, ADurationsTextGivesBackItsSecondsAndNoOtherTextDoes)
{
    // 360000 seconds is 100 hours, and INT32_MAX seconds is 596523:14:07, so the parser must take
    // hour fields longer than two digits.
    for (const int32_t seconds : {0, 59, 3661, 359999, 360000, 450009, INT32_MAX}) {
        // read starts at -1, so a parse that reports success without writing a value fails the
        // equality check.
        int64_t read = -1;
        EXPECT_TRUE(ParseDuration(FormatDuration(seconds), read)) << FormatDuration(seconds);
        EXPECT_EQ(read, seconds) << FormatDuration(seconds);
    }
    // All of these are rejected: wrong field counts, a trailing colon, one-digit minutes or
    // seconds, 60 in the minutes or seconds, a sign, surrounding spaces, a letter, and a ten-digit
    // hour field.
    for (const char* text : {"", "00:00", "00:00:00:00", "1:02:03:", "01:2:03", "01:02:3", "01:60:00", "01:00:60",
                             "-1:00:00", " 01:00:00", "01:00:00 ", "1234567890:00:00", "01:0a:00", "soon"}) {
        int64_t read = -1;
        EXPECT_FALSE(ParseDuration(text, read)) << text;
        // A failed parse must leave the output untouched.
        EXPECT_EQ(read, -1) << text;
    }
}

// Each unit step divides by 1024. Exactly 1 MiB (1048576) already prints as MB, but exactly 1 GiB
// (1073741824) still prints as 1024.00 MB, and GB starts one byte later. 6597069766656 bytes is
// 6144 GiB, past 32 bits, and it stays in GB.
TEST(FormatTest, FileSizesUseTheirUnitAndA64BitCount)
{
    const struct {
        uint64_t bytes;
        const char* expected;
    } cases[] = {
        {0, "0.00 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741824, "1024.00 MB"},
        {1073741825, "1.00 GB"},
        {5368709120ULL, "5.00 GB"},
        {6597069766656ULL, "6144.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), c.expected) << c.bytes;
}

TEST(FormatTest, FileSizesPrintADotWhateverTheLocale)
{
    // wxLOCALE_DONT_LOAD_DEFAULT skips the message catalogs, because only number formatting
    // matters here. Init fails where the system lacks the locale, and then the test skips instead
    // of failing.
    wxLocale german;
    if (!german.Init(wxLANGUAGE_GERMAN, wxLOCALE_DONT_LOAD_DEFAULT))
        GTEST_SKIP() << "no German locale installed";
    // Proves that the locale took effect: wx now writes a comma, so a dot in the file size shows
    // that FormatFileSize ignores the locale.
    ASSERT_EQ(wxString::Format("%.2f", 1.5), "1,50");
    EXPECT_EQ(FormatFileSize(1048576), "1.00 MB");
}

// Reads like strtol: leading spaces and a sign are allowed, and reading stops at the first
// non-digit. Text without digits gives 0, and a value outside int32, on either side, gives 0
// rather than being clamped. -2147483647 - 1 spells INT32_MIN without a literal that would itself
// overflow.
TEST(FormatTest, StringToIntReadsLikeStrtolWithin32Bits)
{
    const struct {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"42abc", 42},       {"abc", 0},          {"99999999999", 0}, {"2147483648", 0},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"-2147483649", 0},
        {"-7", -7},          {"", 0},             {"  12", 12},       {"+5", 5},
        {"-", 0},            {"00042", 42},       {"18446744073709551617", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(FormatTest, FlagsAndNumbersAsText)
{
    // Only the empty string and "0" are false. Any other text, even "false" or "00", is true.
    for (const char* falseText : {"", "0"})
        EXPECT_FALSE(StringToBool(falseText)) << falseText;
    for (const char* trueText : {"1", "true", "false", "0.0", "00"})
        EXPECT_TRUE(StringToBool(trueText)) << trueText;
    EXPECT_EQ(BoolToString(true), "1");
    EXPECT_EQ(BoolToString(false), "0");
    EXPECT_EQ(IntToString(-12), "-12");
    EXPECT_EQ(IntToString(0), "0");
}

// A length of zero or below gives an empty name. Four threads then draw 500 ten-letter names each,
// and all 2000 must differ, so threads that produced the same sequence would show up as
// duplicates.
TEST(FormatTest, RandomLettersDifferOnOneThreadAndAcrossThreads)
{
    EXPECT_EQ(RandomLetters(0), "");
    EXPECT_EQ(RandomLetters(-3), "");

    // One vector per thread: no thread writes into another's, so no lock is needed.
    std::vector<std::vector<wxString>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& names : drawn) {
        threads.emplace_back([&names] {
            for (int i = 0; i < 500; ++i)
                names.push_back(RandomLetters(10));
        });
    }
    for (auto& thread : threads)
        thread.join();

    std::set<wxString> unique;
    for (const auto& names : drawn) {
        for (const wxString& name : names) {
            EXPECT_EQ(name.length(), 10u);
            EXPECT_TRUE(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == wxString::npos) << name;
            unique.insert(name);
        }
    }
    EXPECT_EQ(unique.size(), 2000u);
}
