#pragma once

// A test of what the programs this program starts inherit of its limit of
// open files needs a process started with a known soft limit below its hard
// one, as a desktop session starts the program. Such a test calls this
// first:
//
//   if (quorvel::test::RanWithLowOpenFileLimit())
//       return;
//
// In the test program as started it runs the current test again, alone, in
// a child process started with the soft limit kLowOpenFileLimit (through
// prlimit), reports the child's failure with its output here, and returns
// true. In that child it returns false and the test goes on.

#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/ChildTestRun.h"

namespace quorvel::test {

constexpr rlim_t kLowOpenFileLimit = 256;

inline bool RanWithLowOpenFileLimit()
{
    constexpr const char* kInChild = "QUORVEL_TEST_LOW_OPEN_FILE_LIMIT";
    if (const char* inside = std::getenv(kInChild); inside && std::string(inside) == "1")
        return false;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_max <= 4 * kLowOpenFileLimit) {
        ADD_FAILURE() << "a hard limit of open files well above " << kLowOpenFileLimit << " is needed";
        return true;
    }
    const char* temp = std::getenv("TMPDIR");
    RunThisTestInChild({"env", std::string(kInChild) + "=1", "prlimit",
                        "--nofile=" + std::to_string(kLowOpenFileLimit) + ":" + std::to_string(limit.rlim_max)},
                       std::string(temp ? temp : "/tmp") + "/low-open-file-limit-run.txt",
                       "with a soft limit of " + std::to_string(kLowOpenFileLimit) + " open files");
    return true;
}

}  // namespace quorvel::test
