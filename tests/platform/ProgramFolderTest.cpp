/*
 * Checks that the program's folder is a non-empty absolute path ending in a path separator, and
 * that this test's own executable sits inside it.
 */
#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "platform/ProgramFolder.h"

TEST(ProgramFolderTest, IsTheFolderOfTheRunningExecutable)
{
    const wxString folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(wxIsAbsolutePath(folder)) << folder;
    EXPECT_EQ(folder.Last(), wxFILE_SEP_PATH) << folder;
    // This test runs in the platform area's executable.
    EXPECT_TRUE(wxFileName::IsFileExecutable(folder + "platform_tests")) << folder;
}
