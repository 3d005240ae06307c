// The compact saved lines of a log window give back every line exactly, in
// order, across the blocks they are kept in.

#include <gtest/gtest.h>

#include <list>
#include <string>

#include "core/ui/LogLines.h"

TEST(LogLinesTest, EveryLineComesBackExactlyAndInOrder)
{
    const std::list<wxString> written = {
        "File: \"/home/u/a.txt\" restored successfully. File integrity verified.",
        wxString(),
        wxString::FromUTF8("d\xc3\xa9j\xc3\xa0 vu/\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80.txt"),
        "the last of a round",
    };
    const wxString longLine(200000, 'x');  // longer than a block
    LogLines lines;
    for (int round = 0; round < 3000; ++round) {
        for (const wxString& line : written)
            lines.Add(round == 1500 && line.empty() ? longLine : line);
    }
    ASSERT_EQ(lines.Count(), 3000 * written.size());
    size_t index = 0;
    for (int round = 0; round < 3000; ++round) {
        for (const wxString& added : written) {
            const wxString& line = round == 1500 && added.empty() ? longLine : added;
            ASSERT_EQ(lines.Line(index), line) << index;
            EXPECT_EQ(std::string(lines.Utf8(index)), line.utf8_string());
            ++index;
        }
    }
    const std::list<wxString> all = lines.ToList();
    EXPECT_EQ(all.size(), lines.Count());
    EXPECT_EQ(all.back(), "the last of a round");
    EXPECT_TRUE(lines.Holds(written.front()));
    EXPECT_FALSE(lines.Holds("File: \"/home/u/a.txt\""));

    // A copy keeps its lines while the original goes on, and adds its own
    // without touching the original's.
    LogLines copy = lines;
    lines.Add("only in the original");
    copy.Add("only in the copy");
    EXPECT_EQ(copy.Line(copy.Count() - 2), "the last of a round");
    EXPECT_EQ(copy.Line(copy.Count() - 1), "only in the copy");
    EXPECT_EQ(lines.Line(lines.Count() - 1), "only in the original");
    EXPECT_EQ(lines.Line(lines.Count() - 2), "the last of a round");

    lines.Clear();
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(copy.Line(0), written.front());
    lines.Add("again");
    EXPECT_EQ(lines.ToList(), std::list<wxString>{"again"});
}
