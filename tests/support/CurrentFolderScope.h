#pragma once

// Runs a test from another current folder and goes back at the end, so a
// test can show that nothing is made relative to wherever the program was
// started.

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/string.h>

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

}  // namespace quorvel::test
