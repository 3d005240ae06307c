// The test support's removal of a test's tree: folders get the permission
// their entries need to go, and nothing outside the tree changes, also a
// file the tree shares through a hard link (a test that links the built
// program into its tree) or names through a symbolic link.

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "support/TempDirTest.h"

namespace quorvel::test {
namespace {

class TempDirRemovalTest : public TempDirTest {};

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(TempDirRemovalTest, RemovingATreeChangesNoFileItSharesAndTakesItsLockedFolders)
{
    const std::string outside = PathOf("outside").utf8_string();
    const std::string program = outside + "/program";
    const std::string readOnly = outside + "/read-only";
    WriteBytes(wxString::FromUTF8(program), "#!/bin/sh\n");
    WriteBytes(wxString::FromUTF8(readOnly), "kept");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

    const std::string tree = PathOf("tree").utf8_string();
    WriteBytes(wxString::FromUTF8(tree + "/locked/inner/file"), "x");
    ASSERT_EQ(::link(program.c_str(), (tree + "/hard-linked program").c_str()), 0);
    ASSERT_EQ(::link(readOnly.c_str(), (tree + "/locked/hard-linked read-only").c_str()), 0);
    ASSERT_EQ(::symlink(program.c_str(), (tree + "/linked program").c_str()), 0);
    ASSERT_EQ(::chmod((tree + "/locked/inner").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((tree + "/locked").c_str(), 0500), 0);

    RemoveTree(tree);

    struct stat gone {};
    EXPECT_NE(::lstat(tree.c_str(), &gone), 0) << "the tree is gone";
    EXPECT_EQ(ModeOf(program), 0755u) << "others may still run the program";
    EXPECT_EQ(ModeOf(readOnly), 0444u);
    EXPECT_EQ(ReadBytes(wxString::FromUTF8(readOnly)), "kept");
}

}  // namespace
}  // namespace quorvel::test
