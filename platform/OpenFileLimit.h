#pragma once

// How many files the process may hold open at once. A restore holds every
// archive of a backup's chain open while it writes the chain's point, and a
// chain may be far longer than the desktop's usual soft limit (1024).

namespace platform {

// Raises the process's soft limit of open files to its hard limit, as a
// program that may hold many files open does at start; the processes it
// starts inherit it. Where the limit cannot be raised it stays as it was:
// an archive that cannot then be opened is named with the system's reason.
void RaiseOpenFileLimit();

}  // namespace platform
