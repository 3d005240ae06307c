/*
 * Checks SplitCommandLine, which splits a command text into arguments by the shell's quoting rules
 * without expanding anything, and SubstitutePlaceholders, which replaces placeholders in one
 * argument. On success the split replaces the output vector; on failure it leaves the vector as it
 * was and gives a reason. Substitution scans an argument once, so an inserted value is never
 * searched again.
 */
#include <gtest/gtest.h>

#include "jobs/CommandArguments.h"

namespace {

// The vector starts with one entry, so each case also proves that a successful split replaces the
// contents rather than appending to them.
std::vector<wxString> Split(const wxString& text)
{
    std::vector<wxString> arguments{"left over"};
    wxString why;
    EXPECT_TRUE(SplitCommandLine(text, arguments, &why)) << text << ": " << why;
    return arguments;
}

}  // namespace

// Inside single quotes a backslash is literal. Inside double quotes it escapes only ", \, $, ` and
// a newline, so \n stays two characters. Outside quotes, a backslash before a newline joins the
// two lines, and an empty quoted pair gives an empty argument.
TEST(CommandArgumentsTest, TextIsSplitByTheShellsQuotingRulesWithoutExpandingAnything)
{
    using Arguments = std::vector<wxString>;
    const struct {
        const char* text;
        Arguments expected;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"sync", {"sync"}},
        {"  cp  -a\tfrom\nto  ", {"cp", "-a", "from", "to"}},
        {"echo 'a b'  \"c d\"", {"echo", "a b", "c d"}},
        {"echo pre'mid dle'post", {"echo", "premid dlepost"}},
        {"echo '' \"\" x", {"echo", "", "", "x"}},
        {"echo 'it\\'", {"echo", "it\\"}},
        {"echo \"a \\\" \\\\ \\$ \\` \\n\"", {"echo", "a \" \\ $ ` \\n"}},
        {"echo a\\ b \\'c\\'", {"echo", "a b", "'c'"}},
        {"echo \"don't\" 'say \"hi\"'", {"echo", "don't", "say \"hi\""}},
        {"echo one\\\ntwo", {"echo", "onetwo"}},
        {"echo one \\\n two", {"echo", "one", "two"}},
        {"echo \"one\\\ntwo\"", {"echo", "onetwo"}},
        // What a shell would act on is only text here.
        {"rm x; reboot && echo $HOME `id` $(id) | cat > out * ~ #no", {"rm", "x;", "reboot", "&&", "echo", "$HOME", "`id`", "$(id)", "|", "cat", ">", "out", "*", "~", "#no"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.expected) << c.text;
    // Non-ASCII text is kept whole through splitting and quote removal.
    EXPECT_EQ(Split(wxString::FromUTF8("caf\u00e9 '\u65e5\u672c'")),
              (Arguments{wxString::FromUTF8("caf\u00e9"), wxString::FromUTF8("\u65e5\u672c")}));
}

// Each text ends while a quote or an escape is still open; in "a\" the closing quote is escaped.
TEST(CommandArgumentsTest, UnclosedQuotesAndATrailingBackslashAreRefused)
{
    for (const char* text : {"echo 'open", "echo \"open", "echo \"a\\\"", "echo end\\"}) {
        std::vector<wxString> arguments{"kept"};
        wxString why;
        EXPECT_FALSE(SplitCommandLine(text, arguments, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_EQ(arguments, std::vector<wxString>{"kept"}) << text;
    }
}

// Each value contains another placeholder, so a second pass would change it. The cases show a
// single left-to-right scan with exact, case-sensitive matching. In "--qvsource" the match begins
// at the second character, leaving the first dash.
TEST(CommandArgumentsTest, PlaceholdersAreReplacedInOnePassSoInsertedValuesAreNeverReplacedAgain)
{
    const Placeholders placeholders{
        {"-qvsource", "/src/-qvdestination/"}, {"-qvdestination", "/dst/-qvfile/"}, {"-qvfile", "/dst/a -qvsource.zip"}};
    const struct {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"-qvsource", "/src/-qvdestination/"},
        {"-qvdestination", "/dst/-qvfile/"},
        {"-qvfile", "/dst/a -qvsource.zip"},
        {"--from=-qvsource,-qvsource", "--from=/src/-qvdestination/,/src/-qvdestination/"},
        {"-qvfile-qvdestination", "/dst/a -qvsource.zip/dst/-qvfile/"},
        {"-qvsourc", "-qvsourc"},
        {"-QVSOURCE", "-QVSOURCE"},
        {"--qvsource", "-/src/-qvdestination/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubstitutePlaceholders(c.argument, placeholders), c.expected) << c.argument;
}
