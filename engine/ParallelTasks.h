#pragma once

// Runs many small independent tasks on several threads, the calling thread
// among them, and returns once every task ran.

#include <cstddef>
#include <functional>

// Runs task(i) for each i in [0, count) on at most `threads` threads. A
// thread interruption of the calling thread (it is checked between its
// tasks) lets the other threads end their current task, then goes on; an
// exception a task throws on another thread is thrown here once they end.
void RunTasks(size_t count, unsigned threads, const std::function<void(size_t)>& task);
