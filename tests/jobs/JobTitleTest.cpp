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
        {wxString("not a character") + wxUniChar(0xFFFE), false},
        // At most 214 bytes of UTF-8, so that every name made of it fits.
        {wxString(214, 'a'), true},
        {wxString(215, 'a'), false},
        {wxString(107, wxUniChar(0xE9)), true},
        {wxString(107, wxUniChar(0xE9)) + "a", false},
        {wxString(53, wxUniChar(0x1F600)) + "ab", true},
        {wxString(53, wxUniChar(0x1F600)) + "abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidJobTitle(c.title), c.valid) << c.title.utf8_string();
}

TEST(JobTitleTest, TooLongCountsBytesOfUtf8)
{
    EXPECT_FALSE(IsJobTitleTooLong(wxString(214, 'a')));
    EXPECT_TRUE(IsJobTitleTooLong(wxString(215, 'a')));
    EXPECT_TRUE(IsJobTitleTooLong(wxString(108, wxUniChar(0xE9)))) << "216 bytes in 108 characters";
}
