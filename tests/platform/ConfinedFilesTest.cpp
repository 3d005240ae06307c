/*
 * Tests for ConfinedFolder and ConfinedNewFile. A folder is opened or made one name at a time
 * below a root, and the walk stops at a symbolic link, at a file, or at a part that is not exactly
 * one name. A new file is written first and takes its name only on Commit. On Commit it replaces
 * whatever entry held that name, including a link, rather than writing through it, and it carries
 * its stamp. EntriesIn checks that nothing extra was left in the folder.
 */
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
        // Without wxDIR_DIRS the walk stays in this one folder, and wxDIR_HIDDEN also counts
        // dot-named entries, so a leftover temporary file cannot hide from the count.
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
    // The cases share one tree and run in order. The second "new/deeper" must open folders the
    // first one made, and "new/link" succeeds because that link name lies under "new", where it is
    // a plain folder.
    const std::vector<Case> cases = {
        {{"new", "deeper"}, platform::ConfinedResult::Ok, ""},
        {{"new", "deeper"}, platform::ConfinedResult::Ok, ""},  // again: it exists now
        {{"link", "inside"}, platform::ConfinedResult::LinkOnTheWay, "link"},
        {{"new", "link"}, platform::ConfinedResult::Ok, ""},
        {{"a-file", "inside"}, platform::ConfinedResult::Failed, "a-file"},
        // Each part is taken as exactly one name below the folder before it.
        {{".."}, platform::ConfinedResult::NotAName, ".."},
        {{"new", wxString("..") + wxUniChar(0)}, platform::ConfinedResult::NotAName, wxString("..") + wxUniChar(0)},
        {{"new/deeper"}, platform::ConfinedResult::NotAName, "new/deeper"},
        {{"."}, platform::ConfinedResult::NotAName, "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxJoin(wxArrayString(c.parts.size(), c.parts.data()), '/'));
        platform::ConfinedFolder folder;
        wxString blocking;
        // On failure, blocking receives the part that stopped the walk; on Ok it stays empty.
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
    // The two entries are kept.txt and link.txt, so the dropped file left nothing behind.
    EXPECT_EQ(EntriesIn(root), 2u) << "no temporary file is left";

    // link.txt is a link to a file outside the root; Commit must replace the link entry itself,
    // which lstat then shows as a regular file.
    platform::ConfinedNewFile replacing(folder, "link.txt");
    ASSERT_TRUE(replacing.Write("mine", 4));
    ASSERT_TRUE(replacing.Commit());
    EXPECT_EQ(quorvel::test::ReadBytes(outside), "untouched");
    struct stat info {};
    ASSERT_EQ(::lstat((root + "link.txt").fn_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(quorvel::test::ReadBytes(root + "link.txt"), "mine");
}

TEST_F(ConfinedFilesTest, ANewFileIsNeverOpenedUnderAnythingButOnePlainName)
{
    const wxString root = PathOf("root/");
    ASSERT_TRUE(wxMkdir(root));
    platform::ConfinedFolder folder;
    ASSERT_EQ(platform::ConfinedFolder::Open(root, {}, 0777, folder), platform::ConfinedResult::Ok);
    // A name holding NUL is refused, since a C path would end at that character and leave a
    // different name.
    for (const wxString& name : {wxString(".."), wxString("."), wxString(""), wxString("sub/x.txt"),
                                 wxString("x") + wxUniChar(0) + "y", wxString("..") + wxUniChar(0)}) {
        platform::ConfinedNewFile file(folder, name);
        EXPECT_FALSE(file.IsOpen()) << name;
        EXPECT_FALSE(file.Commit()) << name;
    }
    // None of the refused names may create any entry.
    EXPECT_EQ(EntriesIn(root), 0u);
}

TEST_F(ConfinedFilesTest, ANewFileCarriesItsStampWhenItTakesItsName)
{
    const wxString root = PathOf("root/");
    ASSERT_TRUE(wxMkdir(root));
    platform::ConfinedFolder folder;
    ASSERT_EQ(platform::ConfinedFolder::Open(root, {}, 0777, folder), platform::ConfinedResult::Ok);
    platform::FileStamp stamp;
    stamp.mode = S_IFREG | 0444;  // the data are written before the mode forbids it
    stamp.modified = 1234567891;
    platform::ConfinedNewFile file(folder, "read-only.txt");
    ASSERT_TRUE(file.Write("data", 4));
    ASSERT_TRUE(file.SetStamp(stamp));
    ASSERT_TRUE(file.Commit());
    struct stat info {};
    ASSERT_EQ(::lstat((root + "read-only.txt").fn_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_EQ(info.st_mtim.tv_sec, 1234567891);
    EXPECT_EQ(quorvel::test::ReadBytes(root + "read-only.txt"), "data");
}
