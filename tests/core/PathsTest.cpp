/*
 * Tests the path helpers against tables of examples written with backslashes, which N maps to the
 * native separator before each call, so a single table serves every platform. One-argument helpers
 * are wrapped by `one` into the two-argument shape of PathCase, which lets a single loop run all
 * of them. Further tests cover splitting and matching extension lists, the characters refused in
 * file names, JoinInside's refusal of any path that would leave the root folder, and where the
 * application's data and temporary folders are placed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/filename.h>

#include "core/Paths.h"
#include "support/TempDirTest.h"

namespace {

// Examples are written with backslashes and mapped to the native separator.
wxString N(const wxString& text)
{
    wxString native = text;
    // Every backslash is replaced. Where the separator is a slash, "C:\a\" becomes "C:/a/"; where
    // it is a backslash, the text stays the same.
    native.Replace("\\", wxString(kPathSeparator));
    return native;
}

// One row of the table: the helper's name for failure messages, a callable that takes two paths,
// both inputs, and the expected result, all in backslash form.
struct PathCase {
    const char* helper;
    std::function<wxString(const wxString&, const wxString&)> apply;
    const char* first;
    const char* second;
    const char* expected;
};

}  // namespace

TEST(PathsTest, HelpersTakePathsApartOnTheNativeSeparator)
{
    // Adapts a one-argument helper by ignoring the second argument, which those rows leave empty.
    const auto one = [](wxString (*f)(const wxString&)) {
        return [f](const wxString& a, const wxString&) { return f(a); };
    };
    // The rows cover these edge cases: an empty input gives an empty result, and a path without a
    // separator has no first component and no parent. RelativePath accepts a base with or without
    // a trailing separator and gives an empty result when the base is not a prefix of the path.
    // Remainder gives an empty result when the prefix is longer than the text.
    const std::vector<PathCase> cases = {
        {"WithTrailingBackslash", one(WithTrailingBackslash), "", "", ""},
        {"WithTrailingBackslash", one(WithTrailingBackslash), "C:\\a", "", "C:\\a\\"},
        {"WithTrailingBackslash", one(WithTrailingBackslash), "C:\\a\\", "", "C:\\a\\"},
        {"FirstPathComponent", one(FirstPathComponent), "D:\\data\\x", "", "D:\\"},
        {"FirstPathComponent", one(FirstPathComponent), "\\home\\u\\x", "", "\\"},
        {"FirstPathComponent", one(FirstPathComponent), "plain", "", ""},
        {"AfterFirstPathComponent", one(AfterFirstPathComponent), "D:\\data\\x", "", "\\data\\x"},
        // It keeps its separator: a shadow copy's root joins it without doubling one.
        {"AfterFirstPathComponent", one(AfterFirstPathComponent), "\\home\\u\\x\\", "", "\\home\\u\\x\\"},
        {"AfterFirstPathComponent", one(AfterFirstPathComponent), "plain", "", ""},
        {"LastPathComponent", one(LastPathComponent), "C:\\a\\b.txt", "", "b.txt"},
        {"LastPathComponent", one(LastPathComponent), "b.txt", "", "b.txt"},
        {"ParentFolder", one(ParentFolder), "C:\\a\\b.txt", "", "C:\\a\\"},
        {"ParentFolder", one(ParentFolder), "b.txt", "", ""},
        {"RelativePath", RelativePath, "C:\\src", "C:\\src\\sub\\f.txt", "sub\\f.txt"},
        {"RelativePath", RelativePath, "C:\\src\\", "C:\\src\\sub\\f.txt", "sub\\f.txt"},
        {"RelativePath", RelativePath, "C:\\longer\\base", "C:\\x", ""},
        {"Remainder", Remainder, "abc", "abcdef", "def"},
        {"Remainder", Remainder, "abcdef", "abc", ""},
    };
    for (const PathCase& c : cases) {
        // The failure message prints the table's raw backslash form, not the mapped one.
        EXPECT_EQ(c.apply(N(c.first), N(c.second)), N(c.expected))
            << c.helper << "(" << c.first << ", " << c.second << ")";
    }
}

TEST(PathsTest, ExtensionListsSplitAndMatchCaseSensitively)
{
    // The rows expect the list to be split on commas, with the spaces around items dropped and
    // empty items skipped, so ".a,,.b" gives two items. The row for ".tar.gz" also expects its
    // final ".gz".
    const struct {
        const char* list;
        std::vector<wxString> items;
    } splits[] = {
        {".a, .b,.c", {".a", ".b", ".c"}},
        {".a", {".a"}},
        {"", {}},
        {".tar.gz", {".tar.gz", ".gz"}},
        {"a,b", {""}},
        {".a,,.b", {".a", ".b"}},
    };
    for (const auto& split : splits)
        EXPECT_EQ(SplitExtensionList(split.list), split.items) << split.list;

    const struct {
        const char* path;
        const char* list;
        bool expected;
    } matches[] = {
        {"x.mp3", ".mp3,.wav", true},     {"x.MP3", ".mp3", false}, {"dir/x.wav", ".mp3, .wav", true},
        {"noextension", ".", true},       {"noextension", ".a", false},
        {"archive.tar.gz", ".gz", true},
    };
    // Matching is case sensitive, so x.MP3 fails against .mp3. A lone "." matches a name with no
    // extension, and archive.tar.gz matches ".gz".
    for (const auto& match : matches)
        EXPECT_EQ(ExtensionInList(N(match.path), match.list), match.expected) << match.path << " in " << match.list;
}

TEST(PathsTest, InvalidFileNameCharactersAreTheNineButNotBackslash)
{
    // These eight characters must each be refused, while the backslash, checked in the second
    // loop, is accepted.
    for (const char* name : {"a/b", "a:b", "a?b", "a*b", "a\"b", "a<b", "a>b", "a|b"})
        EXPECT_TRUE(HasInvalidFileNameChars(name)) << name;
    for (const char* name : {"plain", "a\\b", "with space.txt"})
        EXPECT_FALSE(HasInvalidFileNameChars(name)) << name;
}

TEST(PathsTest, JoinInsideRefusesWhatWouldLeaveTheFolder)
{
    // The root ends with a separator, so each accepted result is the root followed by the cleaned
    // relative path.
    const wxString root = N("\\dest\\");
    // ".\a\\b" shows that "." parts and doubled separators are dropped. A leading "..", a leading
    // separator, "a\..\..\x", the empty path and "." are refused, and so is "a\..", which resolves
    // to the root itself.
    const struct {
        const char* relative;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"a\\b.txt", "\\dest\\a\\b.txt"},
        {".\\a\\\\b", "\\dest\\a\\b"},
        {"dir\\", "\\dest\\dir\\"},
        {"..\\x", nullptr},
        {"\\x", nullptr},
        {"a\\..\\..\\x", nullptr},
        {"a\\..", nullptr},
        {"", nullptr},
        {".", nullptr},
    };
    for (const auto& c : cases) {
        // joined starts out non-empty, so the check below proves that a refused path clears it
        // rather than leaving it as it was.
        wxString joined = "stale";
        const bool accepted = JoinInside(root, N(c.relative), joined);
        EXPECT_EQ(accepted, c.expected != nullptr) << c.relative;
        EXPECT_EQ(joined, c.expected ? N(c.expected) : wxString()) << c.relative;
    }
    // A NUL ends a path where the system takes it: "..\\0" would be "..".
    for (const wxString& withNul : {wxString("..", 2) + wxUniChar(0) + N("\\x"), N("a\\") + wxUniChar(0),
                                    wxString("x") + wxUniChar(0) + "y"}) {
        wxString joined = "stale";
        // Each string holds an embedded NUL. All of them are refused, including "x", NUL, "y",
        // which would not leave the folder.
        EXPECT_FALSE(JoinInside(root, withNul, joined));
        EXPECT_TRUE(joined.empty());
    }
}

class AppFoldersTest : public quorvel::test::TempDirTest {};

TEST_F(AppFoldersTest, DataFoldersLiveUnderTheFixedNameAndAreCreatedPrivate)
{
    // The expected folder is built from XDG_DATA_HOME. The application name is changed next to
    // show that the folder's name does not follow it.
    const wxString expected = wxString::FromUTF8(getenv("XDG_DATA_HOME")) + "/Quorvel/";
    wxTheApp->SetAppName("some-other-name");
    EXPECT_EQ(AppDataFolder(), expected);
    const std::vector<std::pair<wxString, const char*>> folders = {
        {JobsFolder(), "Jobs/"},       {NotesFolder(), "Notes/"},     {BackupsFolder(), "Backups/"},
        {LogsFolder(), "Logs/"},       {SettingsFolder(), "Settings/"},
    };
    for (const auto& folder : folders) {
        EXPECT_EQ(folder.first, expected + folder.second);
        // Each folder must lie inside the data folder and must already exist once its getter has
        // returned.
        EXPECT_TRUE(wxDirExists(folder.first)) << folder.second;
    }
    struct stat info {};
    ASSERT_EQ(::stat(expected.fn_str(), &info), 0);
    // Only the owner's bits may be set on the data folder: 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AppFoldersTest, TempFoldersFollowTmpdirAndAreNotCreated)
{
    const wxString tmp = wxString::FromUTF8(getenv("TMPDIR"));
    EXPECT_EQ(SystemTempFolder(), tmp + "/");
    EXPECT_TRUE(AppTempFolder().StartsWith(tmp + "/QuorvelTemp-"));
    EXPECT_TRUE(AppTempFolder().EndsWith("/"));
    // The temporary folder's name is only worked out here; nothing creates the folder.
    EXPECT_FALSE(wxDirExists(AppTempFolder()));
}
