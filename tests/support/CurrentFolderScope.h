#pragma once

// Runs a test from another current folder and goes back at the end, so a
// test can show that nothing is made relative to wherever the program was
// started.

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include "platform/Folders.h"

namespace quorvel::test {

class CurrentFolderScope {
public:
    explicit CurrentFolderScope(const wxString& folder) : previous(wxGetCwd())
    {
        EXPECT_TRUE(wxSetWorkingDirectory(folder)) << folder;
    }
    ~CurrentFolderScope() { wxSetWorkingDirectory(previous); }
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    wxString previous;
};

// True when the folder holds no entry at all (hidden ones included).
inline bool IsEmptyFolder(const wxString& folder)
{
    wxDir dir(folder);
    wxString name;
    return dir.IsOpened() && !dir.GetFirst(&name, wxEmptyString, wxDIR_DEFAULT);
}

// True when a folder of work folders holds none: nothing but the mark that
// the program made in it with the folder, if any.
inline bool HoldsNoWorkFolder(const wxString& folder)
{
    wxDir dir(folder);
    wxString name;
    for (bool found = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DEFAULT); found;
         found = dir.GetNext(&name)) {
        if (name != platform::kOwnFolderMark)
            return false;
    }
    return dir.IsOpened();
}

}  // namespace quorvel::test
