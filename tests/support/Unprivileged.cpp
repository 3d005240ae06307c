#include "support/Unprivileged.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDirTest.h"

namespace quorvel::test {

namespace {

constexpr uid_t kNobody = 65534;

std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The test program's own path: "/proc/self/exe" would name setpriv in the
// child.
std::string ThisProgram()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the program with its arguments, its output going to `output`;
// the exit status as waitpid gives it, or -1 when it could not start.
int RunWithOutput(const std::vector<std::string>& arguments, const std::string& output)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

// Fails the test unless its run in a child process, whose exit status and
// output are given, passed.
void ExpectPassedInChild(const std::string& test, const char* how, int status, const std::string& output)
{
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << test << " " << how << " failed (status " << status << "):\n"
        << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

constexpr const char* kInOwnMountNamespace = "QUORVEL_TEST_IN_OWN_MOUNT_NAMESPACE";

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
    if (::chown(childTemp.c_str(), kNobody, kNobody) != 0 || ::chmod(folder.c_str(), 0711) != 0) {
        ADD_FAILURE() << "the unprivileged run's folder cannot be handed over";
        RemoveTree(folder);
        return true;
    }
    const std::string output = folder + "/output.txt";
    const std::string test = CurrentTestName();
    std::vector<std::string> command = {"env", "-u", "QUORVEL_TEST_ROOT", "TMPDIR=" + childTemp};
    // A window test's child reaches the display with a copy of the
    // display's key that it may read.
    if (const char* authority = std::getenv("XAUTHORITY"); authority && *authority) {
        const std::string copy = childTemp + "/Xauthority";
        std::ofstream(copy, std::ios::binary) << ReadAll(authority);
        if (::chown(copy.c_str(), kNobody, kNobody) == 0 && ::chmod(copy.c_str(), 0600) == 0)
            command.push_back("XAUTHORITY=" + copy);
    }
    for (const std::string& argument :
         {std::string("setpriv"), "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
          std::string("--clear-groups"), ThisProgram(), "--gtest_filter=" + test})
        command.push_back(argument);
    const int status = RunWithOutput(command, output);
    ExpectPassedInChild(test, "as the user nobody", status, ReadAll(output));
    RemoveTree(folder);
    return true;
}

bool RanInOwnMountNamespace()
{
    if (std::getenv(kInOwnMountNamespace))
        return false;
    std::string folder = "/tmp/quorvel-mounts-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        ADD_FAILURE() << "no folder for the run in a mount namespace";
        return true;
    }
    const std::string output = folder + "/output.txt";
    const std::string test = CurrentTestName();
    const int status = RunWithOutput({"env", std::string(kInOwnMountNamespace) + "=1", "unshare", "--mount",
                                      "--propagation", "private", ThisProgram(), "--gtest_filter=" + test},
                                     output);
    ExpectPassedInChild(test, "in a mount namespace of its own", status, ReadAll(output));
    RemoveTree(folder);
    return true;
}

}  // namespace quorvel::test
