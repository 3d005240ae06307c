#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/ConfinedFiles.h"
#include "support/TempDirTest.h"

namespace {

class ConfinedFilesTest : public quorvel::test::TempDirTest {
protected:
    size_t EntriesIn(const wxString& folder)
    {
        wxArrayString found;
        wxDir::GetAllFiles(folder, &found, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
        return found.size();
    }
};

}  // namespace

TEST_F(ConfinedFilesTest, FoldersAreMadeBelowTheRootAndLinksOnTheWayStopTheWalk)
{
    const wxString root = PathOf("root/");
    ASSERT_TRUE(wxMkdir(root));
    ASSERT_TRUE(wxMkdir(PathOf("elsewhere")));
    quorvel::test::WriteBytes(root + "a-file", "x");
    ASSERT_EQ(::symlink(PathOf("elsewhere").fn_str(), (root + "link").fn_str()), 0);

    struct Case {
        std::vector<wxString> parts;
        platform::ConfinedResult result;
        wxString blocking;
    };
    const std::vector<Case> cases = {
        {{"new", "deeper"}, platform::ConfinedResult::Ok, ""},
        {{"new", "deeper"}, platform::ConfinedResult::Ok, ""},  // again: it exists now
        {{"link", "inside"}, platform::ConfinedResult::LinkOnTheWay, "link"},
        {{"new", "link"}, platform::ConfinedResult::Ok, ""},
        {{"a-file", "inside"}, platform::ConfinedResult::Failed, "a-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxJoin(wxArrayString(c.parts.size(), c.parts.data()), '/'));
        platform::ConfinedFolder folder;
        wxString blocking;
        EXPECT_EQ(platform::ConfinedFolder::Open(root, c.parts, 0777, folder, &blocking), c.result);
        EXPECT_EQ(folder.IsOpen(), c.result == platform::ConfinedResult::Ok);
        EXPECT_EQ(blocking, c.blocking);
    }
    EXPECT_TRUE(wxDirExists(root + "new/deeper"));
    EXPECT_FALSE(wxDirExists(PathOf("elsewhere/inside")));
}

TEST_F(ConfinedFilesTest, ANewFileTakesItsNameOnlyWhenCommitted)
{
    const wxString root = PathOf("root/");
    quorvel::test::WriteBytes(root + "kept.txt", "old");
    const wxString outside = WriteFile("outside.txt", "untouched");
    ASSERT_EQ(::symlink(outside.fn_str(), (root + "link.txt").fn_str()), 0);
    platform::ConfinedFolder folder;
    ASSERT_EQ(platform::ConfinedFolder::Open(root, {}, 0777, folder), platform::ConfinedResult::Ok);

    {
        platform::ConfinedNewFile dropped(folder, "kept.txt");
        ASSERT_TRUE(dropped.IsOpen());
        EXPECT_TRUE(dropped.Write("new", 3));
    }
    EXPECT_EQ(quorvel::test::ReadBytes(root + "kept.txt"), "old");
    EXPECT_EQ(EntriesIn(root), 2u) << "no temporary file is left";

    platform::ConfinedNewFile replacing(folder, "link.txt");
    ASSERT_TRUE(replacing.Write("mine", 4));
    ASSERT_TRUE(replacing.Commit());
    EXPECT_EQ(quorvel::test::ReadBytes(outside), "untouched");
    struct stat info {};
    ASSERT_EQ(::lstat((root + "link.txt").fn_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(quorvel::test::ReadBytes(root + "link.txt"), "mine");
}
