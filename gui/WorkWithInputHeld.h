#pragma once

// Work that grows with what the user has (a job's backups, its files), done
// for a command while the command waits for its answer: the work runs on a
// thread of its own and the GUI thread goes on with its event loop, so the
// windows are drawn and answer the desktop, but what the user types or
// clicks meanwhile is dropped, as while a modal dialog is open, with a busy
// cursor. Keys typed ahead never act on a window that has not caught up. A
// window asked to close meanwhile is closed once the command has returned to
// the event loop (RunningCommand): the command that asks a question after
// the work marks itself running for its whole length.

#include <functional>

// Returns once `work` has ended; an exception it threw is thrown here.
void RunWithInputHeld(const std::function<void()>& work);
