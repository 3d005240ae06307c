#pragma once

// How many files the process may hold open at once. A restore holds every
// archive of a backup's chain open while it writes the chain's point, and a
// chain may be far longer than the desktop's usual soft limit (1024).
//
// The programs this process starts get the soft limit it was started with:
// a program that waits on its files with select() fails once it holds a
// descriptor numbered 1024 or more, so it must never be handed a higher
// limit it did not ask for.

namespace platform {

// Raises the process's soft limit of open files to its hard limit, as a
// program that may hold many files open does at start, and remembers the
// soft limit it had. Where the limit cannot be raised it stays as it was:
// an archive that cannot then be opened is named with the system's reason.
void RaiseOpenFileLimit();

// In a child between fork and exec: puts back the soft limit the process
// had before RaiseOpenFileLimit raised it (nothing when it did not). Only
// async-signal-safe calls.
void RestoreStartingOpenFileLimit();

// Forgets the limit RaiseOpenFileLimit remembered, for a process that set
// its limit back itself (a test that raised it for a while): the programs
// it starts inherit its limit again.
void ForgetStartingOpenFileLimit();

// While an object lives, a child that the thread which made it forks (as
// the toolkit does when it starts a program) gets back the soft limit the
// process was started with, before it runs anything. Other threads' forks
// are left alone. Objects may nest.
class StartingOpenFileLimitForForks {
public:
    StartingOpenFileLimitForForks();
    ~StartingOpenFileLimitForForks();
    StartingOpenFileLimitForForks(const StartingOpenFileLimitForForks&) = delete;
    StartingOpenFileLimitForForks& operator=(const StartingOpenFileLimitForForks&) = delete;
};

}  // namespace platform
