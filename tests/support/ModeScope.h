#pragma once

// Gives a file or folder other permissions for a test and puts the previous
// ones back at the end of the scope, also when an assertion ends the test
// early: the test's folder can then still be removed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/string.h>

namespace quorvel::test {

class ModeScope {
public:
    ModeScope(const wxString& path, mode_t mode) : path(path)
    {
        struct stat info {};
        EXPECT_EQ(0, ::stat(path.fn_str(), &info)) << path;
        previous = info.st_mode & 07777;
        EXPECT_EQ(0, ::chmod(path.fn_str(), mode)) << path;
    }
    ~ModeScope() { ::chmod(path.fn_str(), previous); }
    ModeScope(const ModeScope&) = delete;
    ModeScope& operator=(const ModeScope&) = delete;

private:
    wxString path;
    mode_t previous = 0700;
};

}  // namespace quorvel::test
