#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/LocalDateReader.h"

namespace {

// Sets TZ for the test's life and puts the one before back afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        const char* before = std::getenv("TZ");
        hadOne = before != nullptr;
        if (hadOne)
            previous = before;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (hadOne)
            ::setenv("TZ", previous.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool hadOne = false;
    std::string previous;
};

// Every text is read as the toolkit's parser reads it, to the second, and
// refused where it refuses it.
void ExpectSameAsTheToolkit(LocalDateReader& reader, const wxString& text)
{
    wxDateTime expected;
    const bool parsed = expected.ParseISOCombined(text, 'T');
    wxDateTime read;
    ASSERT_EQ(reader.Parse(text, read), parsed) << text;
    if (parsed) {
        EXPECT_EQ(read.GetTicks(), expected.GetTicks()) << text << ": " << read.FormatISOCombined('T');
    }
}

}  // namespace

TEST(LocalDateReaderTest, DatesReadAsTheToolkitReadsThemInEveryKindOfTimeZone)
{
    // Days with and without a change of the clock, in zones that change by
    // an hour, by half an hour, at other than a whole hour, or never.
    const char* zones[] = {"UTC", "Europe/Berlin", "Australia/Lord_Howe", "America/St_Johns", "Asia/Kolkata"};
    const char* days[] = {"2021-03-28", "2021-10-31", "2021-04-04", "2021-10-03", "2021-03-14",
                          "2021-11-07", "2021-06-15", "2024-02-29", "1999-12-31", "2038-01-19"};
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        TimeZone scoped(zone);
        LocalDateReader reader;
        for (const char* day : days) {
            for (int minutes = 0; minutes < 24 * 60; minutes += 13) {
                const wxString text = wxString::Format("%sT%02d:%02d:%02d", day, minutes / 60, minutes % 60,
                                                       minutes % 60);
                ExpectSameAsTheToolkit(reader, text);
            }
        }
    }
}

TEST(LocalDateReaderTest, TextsOfAnyOtherFormAreReadOrRefusedAsTheToolkitDoes)
{
    TimeZone scoped("Europe/Berlin");
    LocalDateReader reader;
    const char* texts[] = {"2021-06-15T10:20:30", "2021-02-29T10:20:30", "2024-02-29T10:20:30",
                           "2021-13-01T00:00:00", "2021-06-15T24:00:00", "2021-06-15T10:60:00",
                           "2021-06-15T10:20:60", "2021-06-15 10:20:30", "2021-06-15T10:20",
                           "2021-06-15T10:20:30Z", " 2021-06-15T10:20:30", "2021-6-15T10:20:30",
                           "1970-01-01T00:00:00", "1969-12-31T23:59:59", "10000-01-01T00:00:00",
                           "", "garbage"};
    for (const char* text : texts)
        ExpectSameAsTheToolkit(reader, text);
}
