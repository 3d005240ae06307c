#pragma once

// Runs the current test again, alone, in a child process of the same test
// program started through another program (setpriv, unshare), and reports
// the child's failure, with its output, in this process.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ChildProcess.h"
#include "support/WaitLimits.h"

namespace quorvel::test {

namespace child_run {

inline std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The test program's own path: "/proc/self/exe" would name the starting
// program in the child.
inline std::string ThisProgram()
{
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    path.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return path;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the program with its arguments, its output going to `output`;
// the exit status as waitpid gives it, or -1 when it could not start or
// did not end within the limit.
inline int RunWithOutput(const std::vector<std::string>& arguments, const std::string& output)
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
    return WaitForChild(child, ChildTestWaitLimit());
}

}  // namespace child_run

// Runs `starter` (a program and its arguments, such as "setpriv" and its
// options; environment settings go before it through "env") followed by
// this test program filtered to the current test, the output going to the
// file `output`. Fails the current test, naming the child by `what` ("as the
// user nobody") and showing its output, unless the child ran the test and
// it passed.
inline void RunThisTestInChild(std::vector<std::string> starter, const std::string& output, const std::string& what)
{
    const std::string test = child_run::CurrentTestName();
    starter.push_back(child_run::ThisProgram());
    starter.push_back("--gtest_filter=" + test);
    const int status = child_run::RunWithOutput(starter, output);
    const std::string text = child_run::ReadAll(output);
    EXPECT_EQ(ExitCodeOf(status), 0)
        << test << " " << what << (status == -1 ? " did not end within the limit" : " failed")
        << " (status " << status << "):\n"
        << text;
    EXPECT_EQ(text.find("[  SKIPPED ]"), std::string::npos) << text;
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

}  // namespace quorvel::test
