#pragma once

#include <chrono>
#include <functional>

#include "support/WaitLimits.h"

namespace quorvel::test {

// Runs the wx event loop on the calling (GUI) thread until `condition` holds
// or the time runs out; returns whether the condition held. Hand-offs queued
// with CallAfter from other threads are carried out meanwhile. The limit is
// one of WaitLimits.h: EventWaitLimit() unless the wait is for real work.
bool RunEventLoopUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = EventWaitLimit());

// The same as the program's own loop turns under a display: the hand-offs
// wait for its idle time, after every event the toolkit has already
// received, not after each event.
bool RunToolkitLoopUntil(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout = EventWaitLimit());

// Carries out every hand-off queued so far.
void DrainEventLoop();

}  // namespace quorvel::test
