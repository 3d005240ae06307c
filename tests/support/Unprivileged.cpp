/*
 * Reruns the current test in a child process as the user nobody when this process runs as root,
 * handing the child a temporary folder that user owns and, for window tests, a readable copy of
 * the display's authority file. OthersFolders, made as root before that rerun, creates folders
 * owned by root with chosen modes and passes their parent's path to the child through an
 * environment variable, which Root reads there.
 */
#include "support/Unprivileged.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ChildTestRun.h"
#include "support/TempDirTest.h"

namespace quorvel::test {

namespace {

// The uid and gid given to setpriv for the user nobody.
constexpr uid_t kNobody = 65534;
constexpr char kOthersFoldersVariable[] = "QUORVEL_TEST_OTHERS_FOLDERS";

}  // namespace

bool RanAsUnprivilegedUser()
{
    if (::geteuid() != 0)
        return false;
    // The child makes its own test folders in a temporary folder it owns.
    std::string folder = "/tmp/quorvel-unprivileged-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        ADD_FAILURE() << "no folder for the unprivileged run";
        return true;
    }
    const std::string childTemp = folder + "/tmp";
    ::mkdir(childTemp.c_str(), 0700);
    // The outer folder stays root's, but 0711 lets nobody pass through it to its own tmp folder
    // without listing it.
    if (::chown(childTemp.c_str(), kNobody, kNobody) != 0 || ::chmod(folder.c_str(), 0711) != 0) {
        ADD_FAILURE() << "the unprivileged run's folder cannot be handed over";
        RemoveTree(folder);
        return true;
    }
    // The child's session must not reuse root's, so QUORVEL_TEST_ROOT is dropped and TMPDIR points
    // at the child's folder, where it makes its own.
    std::vector<std::string> command = {"env", "-u", "QUORVEL_TEST_ROOT", "TMPDIR=" + childTemp};
    // A window test's child reaches the display with a copy of the
    // display's key that it may read.
    if (const char* authority = std::getenv("XAUTHORITY"); authority && *authority) {
        const std::string copy = childTemp + "/Xauthority";
        std::ofstream(copy, std::ios::binary) << child_run::ReadAll(authority);
        // The copy is passed on only once nobody owns it and may read it; otherwise the child runs
        // without it.
        if (::chown(copy.c_str(), kNobody, kNobody) == 0 && ::chmod(copy.c_str(), 0600) == 0)
            command.push_back("XAUTHORITY=" + copy);
    }
    for (const std::string& argument : {std::string("setpriv"), "--reuid=" + std::to_string(kNobody),
                                        "--regid=" + std::to_string(kNobody), std::string("--clear-groups")})
        command.push_back(argument);
    // Every path as root returns true, also after a failure, so the caller's test never goes on as
    // root.
    RunThisTestInChild(command, folder + "/output.txt", "as the user nobody");
    RemoveTree(folder);
    return true;
}

OthersFolders::OthersFolders(const std::vector<std::pair<std::string, mode_t>>& folders)
{
    if (::geteuid() != 0)
        return;
    std::string made = "/tmp/quorvel-others-XXXXXX";
    // 0755 lets the unprivileged run enter and list the folder.
    if (!::mkdtemp(made.data()) || ::chmod(made.c_str(), 0755) != 0) {
        ADD_FAILURE() << "no folder for another user's folders";
        return;
    }
    // Set before the folders below are made, so the destructor removes the tree even when one of
    // them fails.
    root = made;
    for (const auto& [relative, mode] : folders) {
        const std::string path = root + "/" + relative;
        // mkdir's mode is reduced by the umask, so chmod sets the exact mode asked for.
        if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), mode) != 0)
            ADD_FAILURE() << "cannot make " << path;
    }
    ::setenv(kOthersFoldersVariable, root.c_str(), 1);
}

OthersFolders::~OthersFolders()
{
    if (root.empty())
        return;
    ::unsetenv(kOthersFoldersVariable);
    RemoveTree(root);
}

wxString OthersFolders::Root()
{
    const char* root = std::getenv(kOthersFoldersVariable);
    return root ? wxString::FromUTF8(root) : wxString();
}

}  // namespace quorvel::test
