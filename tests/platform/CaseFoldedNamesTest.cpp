// The files of a restore that a drive which does not tell upper from lower
// case may take for one: names of one folder that differ only in case,
// whatever the process's locale.

#include <gtest/gtest.h>

#include <string>

#include "platform/CaseFoldedNames.h"
#include "support/LocaleScope.h"

TEST(CaseFoldedNamesTest, OnlyNamesOfOneFolderThatDifferInCaseAlone)
{
    const struct {
        const char* first;
        const char* second;
        bool shared;
    } cases[] = {
        {"docs/README", "docs/readme", true},
        {"docs/ReadMe.TXT", "docs/readme.txt", true},
        {"docs/ZIP.AZ", "docs/zip.az", true},                    // both ends of the letters, byte by byte
        {"Z\xC3\xBCrich", "z\xC3\xBCrich", true},                // Zürich: folded as UTF-8 text
        {"docs/a@[", "docs/a`{", false},                         // the signs just beside the letters
        {"caf\xC3\x89", "caf\xC3\xA9", true},                  // É and é
        {"\xCE\x94\xCE\xB9\xCE\xB1", "\xCE\xB4\xCE\xB9\xCE\xB1", true},  // Δια and δια
        {"caf\xC9", "caf\xE9", false},                           // not UTF-8: its bytes as they are
        {"Latin\xE9/A", "Latin\xE9/a", true},
        {"docs/README", "Docs/README", false},                   // two folders: their files are not one
        {"docs/README", "docs/README.txt", false},
        {"a/b", "a/c", false},
        {"same", "same", false},                                 // one file written twice
    };
    // The C locale maps the case of ASCII letters only.
    const quorvel::test::LocaleScope locale("C");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        platform::CaseFoldedNames names;
        names.Add("other/file");
        names.Add(c.first);
        names.Add(c.second);
        EXPECT_EQ(names.Any(), c.shared);
        EXPECT_EQ(names.Shares(c.first), c.shared);
        EXPECT_EQ(names.Shares(c.second), c.shared);
        EXPECT_FALSE(names.Shares("other/file"));
    }
}
