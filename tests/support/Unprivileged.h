#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include <wx/string.h>

namespace quorvel::test {

// Folder and file permissions do not stop root, and CI runs the tests as
// root. A test whose case needs them to hold calls this first:
//
//   if (quorvel::test::RanAsUnprivilegedUser())
//       return;
//
// As root it runs the current test again, alone, in a child process of the
// same test program as the user "nobody" (through setpriv), reports the
// child's failure with its output here, and returns true. As any other user
// it returns false and the test goes on in this process.
bool RanAsUnprivilegedUser();

// Folders of another user's, root's, for a test that runs as an
// unprivileged user: made as root before RanAsUnprivilegedUser, each with
// its mode, below a new folder of root's whose path the run is handed.
// `folders` are relative paths, each after the folders it lies in. Run as
// any other user, the object makes nothing. Root removes them when the
// object goes.
class OthersFolders {
public:
    explicit OthersFolders(const std::vector<std::pair<std::string, mode_t>>& folders);
    ~OthersFolders();
    OthersFolders(const OthersFolders&) = delete;
    OthersFolders& operator=(const OthersFolders&) = delete;

    // In the run as the unprivileged user, the folder they lie in; empty
    // when none was handed over.
    static wxString Root();

private:
    std::string root;
};

}  // namespace quorvel::test
