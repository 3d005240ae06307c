/*
 * Polls the child with waitpid every 10 ms until it ends or its limit passes, then kills and reaps
 * it; ExitCodeOf maps both that -1 and a non-exit ending to -1.
 */
#include "support/ChildProcess.h"

#include <cerrno>
#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace quorvel::test {

int WaitForChild(pid_t child, std::chrono::milliseconds limit)
{
    if (child <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        // An interrupted waitpid is simply retried on the next round, while any other failure,
        // such as a pid that is not this process's child, gives -1 at once.
        if (ended < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ExitCodeOf(int status)
{
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorvel::test
