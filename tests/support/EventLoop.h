#pragma once

#include <chrono>
#include <functional>

namespace quorvel::test {

// Runs the wx event loop on the calling (GUI) thread until `condition` holds
// or the time runs out; returns whether the condition held. Hand-offs queued
// with CallAfter from other threads are carried out meanwhile.
bool RunEventLoopUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Carries out every hand-off queued so far.
void DrainEventLoop();

}  // namespace quorvel::test
