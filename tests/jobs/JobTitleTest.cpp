#include <gtest/gtest.h>

#include "jobs/JobTitle.h"

TEST(JobTitleTest, ATitleMustBeOneFileName)
{
    const struct {
        wxString title;
        bool valid;
    } cases[] = {
        {"Photos", true},
        {"My documents 2024", true},
        {"...hidden", true},
        {"a.b", true},
        {wxString::FromUTF8("Fotos f\xC3\xBCr Oma"), true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"/", false},
        {"a:b", false},
        {"a?b", false},
        {"a*b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"tab\there", false},
        {"line\nbreak", false},
        {wxString("nul") + wxUniChar(0) + "x", false},
        {wxString("del") + wxUniChar(0x7F), false},
        {wxString("c1") + wxUniChar(0x85), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidJobTitle(c.title), c.valid) << c.title.utf8_string();
}
