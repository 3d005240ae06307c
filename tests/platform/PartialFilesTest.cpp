// The hidden partial files that a write cut off (the program killed before
// the file took its name) leaves behind are removed by the next writer into
// the folder: exactly the program's own, regular files only, never through
// a link, and only in the folder named.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "platform/ConfinedFiles.h"
#include "support/TempDirTest.h"

namespace {

class PartialFilesTest : public quorvel::test::TempDirTest {
protected:
    static std::set<wxString> NamesIn(const wxString& folder)
    {
        std::set<wxString> names;
        wxDir dir(folder);
        wxString name;
        for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
             more = dir.GetNext(&name))
            names.insert(name);
        return names;
    }

    // A new file written and never committed by a process that ends at
    // once, as one killed does; returns the name of what it left.
    static wxString LeftByACutOffWrite(const wxString& folderPath)
    {
        const std::set<wxString> before = NamesIn(folderPath);
        const pid_t child = ::fork();
        if (child == 0) {
            platform::ConfinedFolder folder;
            platform::ConfinedFolder::Open(folderPath, {}, 0777, folder);
            platform::ConfinedNewFile file(folder, "document.txt");
            file.Write("half of it", 10);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const wxString& name : NamesIn(folderPath)) {
            if (!before.count(name))
                return name;
        }
        return wxString();
    }
};

}  // namespace

TEST_F(PartialFilesTest, OnlyTheProgramsOwnPartialFilesGoAndOnlyInTheFolderNamed)
{
    const wxString root = PathOf("root/");
    const wxString sub = root + "sub/";
    const wxString elsewhere = PathOf("elsewhere/");
    for (const wxString& folder : {sub, elsewhere, root + "other/"})
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    const wxString cutOff = LeftByACutOffWrite(sub);
    ASSERT_TRUE(cutOff.StartsWith(".qv-partial-")) << cutOff;
    quorvel::test::WriteBytes(sub + ".qv-partial-0123456789ab", "another one");
    // Look-alikes of the user's, each kept.
    const std::set<wxString> kept = {".qv-partial-short", ".qv-partial-0123456789abc", ".qv-partial-0123456789a-",
                                     "qv-partial-0123456789ab", "x.qv-partial-0123456789ab", "document.txt"};
    for (const wxString& name : kept)
        quorvel::test::WriteBytes(sub + name, "the user's");
    ASSERT_TRUE(wxMkdir(sub + ".qv-partial-AAAAAAAAAAAA"));
    ASSERT_EQ(::symlink((elsewhere + "target").fn_str(), (sub + ".qv-partial-BBBBBBBBBBBB").fn_str()), 0);
    quorvel::test::WriteBytes(elsewhere + "target", "not ours to remove");
    quorvel::test::WriteBytes(elsewhere + ".qv-partial-CCCCCCCCCCCC", "below a link");
    quorvel::test::WriteBytes(root + "other/.qv-partial-DDDDDDDDDDDD", "a folder not named");
    ASSERT_EQ(::symlink(elsewhere.fn_str(), (root + "link").fn_str()), 0);

    platform::RemovePartialFiles(root, {"sub"});
    platform::RemovePartialFiles(root, {"link"});
    platform::RemovePartialFiles(root, {"missing", "deeper"});

    std::set<wxString> expected = kept;
    expected.insert({".qv-partial-AAAAAAAAAAAA", ".qv-partial-BBBBBBBBBBBB"});
    EXPECT_EQ(NamesIn(sub), expected);
    EXPECT_EQ(quorvel::test::ReadBytes(elsewhere + "target"), "not ours to remove");
    EXPECT_TRUE(wxFileExists(elsewhere + ".qv-partial-CCCCCCCCCCCC"));
    EXPECT_TRUE(wxFileExists(root + "other/.qv-partial-DDDDDDDDDDDD"));
    EXPECT_FALSE(wxDirExists(root + "missing")) << "nothing is made";
}

// Only a name exactly like those the program gives its partial files goes:
// ".qv-partial-" and 12 letters or digits, nothing before or after.
TEST_F(PartialFilesTest, OnlyANameOfExactlyTwelveLettersOrDigitsAfterThePrefixGoes)
{
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".qv-partial-abcdefghijkl", true},
        {".qv-partial-ABCDEFGHIJKL", true},
        {".qv-partial-0123456789Za", true},
        {".qv-partial-abcdefghijkl.txt", false},
        {".qv-partial-abcdefghijkl~", false},
        {".qv-partial-abcdefghijkl ", false},
        {".qv-partial-abcdefghijklm", false},
        {".qv-partial-abcdefghijk", false},
        {".qv-partial-abcdefghijk.", false},
        {".qv-partial-abcdef-hijkl", false},
        {".qv-partial-", false},
        {".qv-partial", false},
        {".QV-PARTIAL-abcdefghijkl", false},
        {"qv-partial-abcdefghijkl", false},
        {"..qv-partial-abcdefghijkl", false},
    };
    const wxString folder = PathOf("folder/");
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    std::set<std::string> kept;
    for (const auto& c : cases) {
        quorvel::test::WriteBytes(folder + c.name, "bytes");
        if (!c.removed)
            kept.insert(c.name);
    }

    platform::RemovePartialFiles(folder, {});

    std::set<std::string> left;
    for (const wxString& name : NamesIn(folder))
        left.insert(name.utf8_string());
    EXPECT_EQ(left, kept);
}
