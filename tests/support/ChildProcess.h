#pragma once

// Waiting for a child process within a limit, so that a child that hangs
// fails its test instead of holding up the whole run.

#include <chrono>

#include <sys/types.h>

namespace quorvel::test {

// Waits until the child ends, at most `limit`. Its status as waitpid gives
// it, or -1 when it did not end in time (it is then killed and reaped) or is
// not a child of this process.
int WaitForChild(pid_t child, std::chrono::milliseconds limit);

// The exit code within a status of WaitForChild; -1 when the child did not
// end by exiting.
int ExitCodeOf(int status);

}  // namespace quorvel::test
