// The listing of a restored tree gives what wxDir::GetAllFiles gives with
// files, folders, hidden entries and links not followed, in the same order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "platform/TreeFiles.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

// Each test checks ListFilesBelow against wxDir's own recursive listing of the same tree, taken as
// the expected result.
class TreeFilesTest : public quorvel::test::TempDirTest {
protected:
    static std::vector<wxString> ListedByWx(const wxString& folder)
    {
        wxArrayString files;
        // With wxDIR_NO_FOLLOW, links are listed as entries of their own rather than walked into,
        // so the link to d1 does not list d1's files twice.
        wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
        return std::vector<wxString>(files.begin(), files.end());
    }

    // Folders within folders, hidden entries, links to a folder, to a file
    // and to nothing, a named pipe, and a name that is not UTF-8.
    void MakeTree(const wxString& tree)
    {
        for (int i = 0; i < 12; ++i) {
            // Since 3 and 4 share no factor, the twelve values of i give all twelve pairs of
            // d0..d2 and e0..e3, one file in each: i = 5 gives d2/e1/f5.txt.
            const wxString folder = tree + wxString::Format("d%d/e%d/", i % 3, i % 4);
            quorvel::test::WriteBytes(folder + wxString::Format("f%d.txt", i), "x");
        }
        quorvel::test::WriteBytes(tree + ".hidden/.inner", "x");
        quorvel::test::WriteBytes(tree + "top.txt", "x");
        ASSERT_TRUE(wxMkdir(tree + "empty"));
        ASSERT_EQ(::symlink((tree + "d1").fn_str(), (tree + "d0/to-folder").fn_str()), 0);
        ASSERT_EQ(::symlink((tree + "top.txt").fn_str(), (tree + "d2/to-file").fn_str()), 0);
        ASSERT_EQ(::symlink("nowhere", (tree + "to-nothing").fn_str()), 0);
        ASSERT_EQ(::mkfifo((tree + "d1/pipe").fn_str(), 0600), 0);
        // The name is built from raw bytes, so open gets the invalid 0xFF 0xFE bytes unchanged.
        const int fd = ::open((tree.utf8_string() + "d2/bad\xff\xfe").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
};

}  // namespace

TEST_F(TreeFilesTest, ListsWhatWxDirListsInItsOrder)
{
    const wxString tree = PathOf("tree/");
    MakeTree(tree);
    const std::vector<wxString> expected = ListedByWx(tree);
    // The count is fixed so that a change to MakeTree or to wx's listing cannot pass unnoticed by
    // making both lists shrink alike.
    ASSERT_EQ(expected.size(), 19u);
    EXPECT_EQ(platform::ListFilesBelow(tree), expected);
    // The same check for a folder named without its trailing slash.
    EXPECT_EQ(platform::ListFilesBelow(PathOf("tree")), ListedByWx(PathOf("tree")));
}

TEST_F(TreeFilesTest, AFolderThatCannotBeOpenedIsPassedOver)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString tree = PathOf("tree/");
    MakeTree(tree);
    quorvel::test::WriteBytes(tree + "closed/inner/file", "x");
    // With mode 0 the folder cannot be opened for listing.
    ASSERT_EQ(::chmod((tree + "closed").fn_str(), 0), 0);
    const std::vector<wxString> expected = ListedByWx(tree);
    // Both listings are taken while the folder is still closed.
    const std::vector<wxString> listed = platform::ListFilesBelow(tree);
    ::chmod((tree + "closed").fn_str(), 0700);
    EXPECT_EQ(listed, expected);
    // Still 19 entries, as for the tree without it: neither the closed folder nor anything inside
    // it appears.
    EXPECT_EQ(listed.size(), 19u);
}

TEST_F(TreeFilesTest, AMissingFolderListsNothing)
{
    // A folder that does not exist gives an empty list rather than a failure.
    EXPECT_TRUE(platform::ListFilesBelow(PathOf("missing/")).empty());
}
