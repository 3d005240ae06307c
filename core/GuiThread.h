#pragma once

// The one way work reaches the GUI thread. Every hand-off goes through a
// single queue, first in first out across all threads, so that changes made
// to windows keep the order in which they were asked for. The GUI thread
// takes the queue in slices of a few milliseconds and lets its event loop
// run between them, so that a flood of calls never freezes the windows.

#include <functional>

// True on the GUI (main) thread.
bool IsGuiThread();

// Queues the call for the GUI thread and returns at once. Does nothing when
// the application object is gone or going away (the program is ending).
void PostToGuiThread(std::function<void()> call);

// The application is going away (its OnExit calls this, before its object is
// destroyed): every call posted from now on is dropped, and a post under way
// on another thread has reached the application before this returns.
void EndHandOffToGuiThread();

// On the GUI thread: first carries out every call still queued, then this one,
// before returning, so a direct call never overtakes a queued one.
// On any other thread: the same as PostToGuiThread.
void RunOnGuiThread(std::function<void()> call);
