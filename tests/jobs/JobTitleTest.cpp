/*
 * Checks the job-title rules through a handful of free functions. IsValidJobTitle and
 * JobTitleProblem must agree: the message test also requires a title to be valid exactly when its
 * problem text is empty. AreJobTitlesAlike is checked in both argument orders and under two
 * locales. JobTitleClashes combines likeness with plain equality for a job keeping its own title.
 * JobTitleTakenText picks its wording by whether the two titles are equal.
 */
#include <gtest/gtest.h>

#include "jobs/JobTitle.h"
#include "support/LocaleScope.h"

TEST(JobTitleTest, ATitleMustBeOneFileName)
{
    // The length rows sit on either side of the 214-byte limit. 107 copies of U+00E9 at 2 bytes
    // each make 214, and one more ASCII letter makes 215. 53 characters above U+FFFF at 4 bytes
    // each make 212, so "ab" reaches 214 and "abc" 215.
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
    // Failures print the title as UTF-8, because the table holds non-ASCII and control characters.
    for (const auto& c : cases)
        EXPECT_EQ(IsValidJobTitle(c.title), c.valid) << c.title.utf8_string();
}

TEST(JobTitleTest, TooLongCountsBytesOfUtf8)
{
    // The limit is inclusive and counts bytes, not characters: 214 letters pass, while 108
    // characters at 2 bytes each (216 bytes) are refused even though 108 is well under 214.
    EXPECT_FALSE(IsJobTitleTooLong(wxString(214, 'a')));
    EXPECT_TRUE(IsJobTitleTooLong(wxString(215, 'a')));
    EXPECT_TRUE(IsJobTitleTooLong(wxString(108, wxUniChar(0xE9)))) << "216 bytes in 108 characters";
}

// The message names what was refused: the characters of the list (the
// backslash among them), "." and "..", or a control character.
TEST(JobTitleTest, TheMessageNamesWhatWasRefused)
{
    // The expected messages are exact strings, so rewording JobTitleProblem breaks this test; one
    // shared text stands for every title refused by the same rule.
    const wxString forbidden = "A job title can't contain these characters: /\\:?*\"<>| .";
    const wxString dots = "A job title can't be \".\" or \"..\".";
    const wxString control = "A job title can't contain a tab, a line break or another control character.";
    // Rows with an empty message are the accepted titles: "..." and ". ." pass because only "."
    // and ".." exactly are refused.
    const struct {
        wxString title;
        wxString message;
    } cases[] = {
        {"", "Please provide a title for the job."},
        {".", dots},
        {"..", dots},
        {"a\\b", forbidden},
        {"\\", forbidden},
        {"a/b", forbidden},
        {"a:b", forbidden},
        {"a?b", forbidden},
        {"a*b", forbidden},
        {"a\"b", forbidden},
        {"a<b", forbidden},
        {"a>b", forbidden},
        {"a|b", forbidden},
        {"tab\there", control},
        {"line\nbreak", control},
        {"return\r", control},
        {wxString("nul") + wxUniChar(0) + "x", control},
        {wxString("del") + wxUniChar(0x7F), control},
        {wxString("c1") + wxUniChar(0x85), control},
        {wxString("not a character") + wxUniChar(0xFFFE), "A job title can't contain the character U+FFFE."},
        // The first refused character decides.
        {"a\tb:c", control},
        {"a:b\tc", forbidden},
        {wxString(215, 'a'),
         "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4)."},
        {"...", ""},
        {". .", ""},
        {"Photos", ""},
    };
    // Both functions are checked on every row, so a rule added to one but not the other shows
    // here.
    for (const auto& c : cases) {
        EXPECT_EQ(JobTitleProblem(c.title), c.message) << c.title.utf8_string();
        EXPECT_EQ(IsValidJobTitle(c.title), c.message.empty()) << c.title.utf8_string();
    }
}

// Titles that differ only in case name one folder on a drive that ignores
// case, whatever the letters and whatever locale the program runs in (the
// tests run in the C locale, which folds only ASCII on its own).
TEST(JobTitleTest, TitlesThatDifferOnlyInCaseAreAlikeInEveryLocale)
{
    const struct {
        const char* first;
        const char* second;
        bool alike;
    } cases[] = {
        {"Photos", "photos", true},
        {"Photos", "PHOTOS", true},
        {"Photos", "Photos", true},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true},                      // Été, éTÉ
        // Σοφία, σοφία
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", true},
        {"\xCF\x83", "\xCF\x82", true},                                         // σ, final ς
        {"\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\xBC\xD0\xB8\xD1\x80", true},        // Мир, мир
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},                         // Deseret, outside 16 bits
        {"FILE", "file", true},
        {"Photos", "Photo", false},
        {"Photos", "Photos ", false},
        {"e", "\xC3\xA9", false},
        {"Stra\xC3\x9F" "e", "STRASSE", false},  // one character is not two
        {"a", "b", false},
    };
    for (const char* locale : {"C", "tr_TR.UTF-8"}) {
        quorvel::test::LocaleScope scope(locale);
        // ASSERT ends the test when a locale can't be set, so the cases never run twice under the
        // same locale unnoticed.
        ASSERT_TRUE(scope.IsActive()) << locale;
        for (const auto& c : cases) {
            const wxString first = wxString::FromUTF8(c.first);
            const wxString second = wxString::FromUTF8(c.second);
            EXPECT_EQ(AreJobTitlesAlike(first, second), c.alike) << locale << ": " << c.first << " / " << c.second;
            EXPECT_EQ(AreJobTitlesAlike(second, first), c.alike) << locale << ": " << c.second << " / " << c.first;
        }
    }
}

// A job keeping its own title, unchanged, clashes only with an equal one;
// any other title clashes with one alike.
TEST(JobTitleTest, AJobMayChangeTheCaseOfItsOwnTitle)
{
    // title is the one being entered, own is the job's current title (empty for a new job), other
    // is a title already in use; equal titles always clash, but a differently cased one clashes
    // only when it isn't the job's own.
    const struct {
        const char* title;
        const char* own;
        const char* other;
        bool clashes;
    } cases[] = {
        {"photos", "", "Photos", true},
        {"Photos", "", "Photos", true},
        {"Photos", "photos", "PHOTOS", true},
        {"Photos", "Photos", "photos", false},
        {"Photos", "Photos", "Photos", true},
        {"Music", "Photos", "music", true},
        {"Music", "Photos", "Photos", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobTitleClashes(c.title, c.own, c.other), c.clashes)
            << c.title << " own " << c.own << " other " << c.other;
    // Equal titles get the short text; titles alike only in case get the longer text naming the
    // existing title as written.
    EXPECT_EQ(JobTitleTakenText("Photos", "Photos"), "The job title you have entered already belongs to another job.");
    EXPECT_EQ(JobTitleTakenText("photos", "Photos"),
              "The job title you have entered already belongs to another job as \"Photos\": on some drives titles "
              "that differ only in case share one folder.");
}
