#pragma once

// Folders a user may choose for the program's files that it cannot use,
// each with the reason it gives: made below the test's own folder, and
// below the folders of another user's that OthersFolders makes (one named
// "private", 0700). The permission cases hold only for a user other than
// root: run them as the unprivileged user (Unprivileged.h).

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include "support/TempDirTest.h"

namespace quorvel::test {

struct UnusableFolder {
    const char* what;
    wxString chosen;
    wxString why;  // the reason given; empty where the folder can be used
};

// Makes, below `root` (ending with a separator), a folder that refuses new folders, one that refuses
// writes, one that can be written but not searched (no file in it can be
// made or opened) and a file, and returns the chosen folders they make
// unusable (each ending in a separator where `withSeparator`), with
// `theirRoot`/private/, another user's private folder.
inline std::vector<UnusableFolder> MakeUnusableFolders(const wxString& root, const wxString& theirRoot,
                                                       bool withSeparator)
{
    const wxString end = withSeparator ? "/" : "";
    const wxString locked = root + "locked";
    const wxString readOnly = root + "read-only";
    const wxString unsearchable = root + "unsearchable";
    const wxString file = root + "a-file";
    EXPECT_TRUE(wxMkdir(locked, 0500));
    EXPECT_TRUE(wxMkdir(readOnly, 0500));
    EXPECT_TRUE(wxMkdir(unsearchable, 0600));
    WriteBytes(file, "not a folder");
    const wxString refusedBelowLocked = "cannot create a folder in " + locked + ": Permission denied";
    return {
        {"missing below a folder that refuses it", locked + "/tmp" + end, refusedBelowLocked},
        {"missing with its parent below a folder that refuses them", locked + "/work/tmp" + end, refusedBelowLocked},
        {"not writable", readOnly + "/", "it cannot be written: Permission denied"},
        {"writable but not searchable", unsearchable + end, "it cannot be written: Permission denied"},
        {"a file", file + end, "it is not a folder"},
        {"below a file", file + "/sub/", file + " is not a folder"},
        {"another user's private folder", theirRoot + "/private/", "it is another user's private folder"},
    };
}

}  // namespace quorvel::test
