#pragma once

// How long a test waits for an event before it gives up. A test waits for the
// event itself, never for a time; the limit only ends a test that would
// otherwise hang. It is set for a machine with 2 cores under full load and a
// sanitizer build, far above what the work takes on a quiet machine, so a
// passing test never comes near it.

#include <chrono>
#include <cstdint>

namespace quorvel::test {

// How many times slower the sanitizer builds run the same work.
constexpr int SanitizerSlowdown()
{
#if defined(__SANITIZE_THREAD__)
    return 4;
#elif defined(__SANITIZE_ADDRESS__)
    return 2;
#else
    return 1;
#endif
}

// For an event that needs no real work of its own: a hand-off to the GUI
// thread, a worker reaching a point, a small operation ending.
inline std::chrono::milliseconds EventWaitLimit()
{
    return std::chrono::seconds(60) * SanitizerSlowdown();
}

// For work over `bytes` bytes of file data (read, checked, compressed,
// written): a pessimistic 20 MB/s on top of the limit for an event.
inline std::chrono::milliseconds WorkWaitLimit(uint64_t bytes)
{
    constexpr uint64_t kPessimisticBytesPerSecond = 20'000'000;
    const auto work = std::chrono::milliseconds(bytes * 1000 / kPessimisticBytesPerSecond) * SanitizerSlowdown();
    return EventWaitLimit() + work;
}

// For a test run again, whole, in a child process (as another user, in a
// mount namespace): below the five minutes CTest gives a test, so that the
// child's output still shows when it hangs.
inline std::chrono::milliseconds ChildTestWaitLimit()
{
    return std::chrono::minutes(4);
}

}  // namespace quorvel::test
