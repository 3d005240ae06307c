#pragma once

#include <string>
#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace quorvel::test {

// Starts a program, looked up on the PATH, with its arguments and this
// process's environment. Its standard output goes to `outputFd` when one is
// given, and `closedFd` (one end of a pipe that the child must not hold) is
// closed in it. The child's id, or -1 when it could not start.
inline pid_t Spawn(const std::vector<std::string>& arguments, int outputFd = -1, int closedFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    if (closedFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closedFd);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

}  // namespace quorvel::test
