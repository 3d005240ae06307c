#pragma once

// System calls of the code under test stopped at the moment they are made,
// for faults and races that a test cannot otherwise bring about at a known
// point: a disk that fails one write or one read, another process acting
// just before a call. The code runs on a thread of its own; each of its
// calls of the chosen kinds waits, inside the kernel, until the test's
// thread has answered it: let it run (after doing whatever it likes
// meanwhile) or fail it with an error. Through seccomp's notification of a
// user-space supervisor: nothing in the program or its libraries is
// replaced, and nothing is timed.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel::test {

// A call stopped on its way into the kernel.
struct StoppedCall {
    long number = 0;  // the system call's number (__NR_write, ...)
    std::array<uint64_t, 6> arguments{};
    // The descriptor a call of a file's data is made on: its first argument.
    int Descriptor() const { return static_cast<int>(arguments[0]); }
};

// What becomes of a stopped call: 0 lets it run as made, an errno value
// fails it with that error without running it.
using CallAnswer = std::function<int(const StoppedCall& call)>;

// Runs `work` on a new thread. Every call of the numbers in `numbers` that
// the thread (or a thread it starts) makes stops until `answer`, run on
// this thread, has decided it. Returns empty once the work has ended; else
// why it could not be run, or that neither a call nor its end came within
// the limit for an event (the calls then fail with ENOSYS, so that the
// work ends).
std::string RunWithStoppedCalls(const std::vector<long>& numbers, const CallAnswer& answer,
                                const std::function<void()>& work);

// Makes every call of the numbers in `numbers` that any thread of this
// process makes from now on fail with `error` without running it, for the
// rest of the process's life: for a test that runs in a process of its own
// (ChildTestRun.h), where code on threads the test does not start (an
// engine's workers) is to meet the fault. Empty, or why it could not be
// done.
std::string FailCallsOfProcess(const std::vector<long>& numbers, int error);

// The path this process's descriptor `fd` is open at, as the system tells
// it: no links in it (empty when it is not open). The work's descriptors
// are this process's own, so an answer may ask which file a call is made
// on.
std::string PathOfDescriptor(int fd);
// The path of an existing file or folder in the same form: its links
// resolved, no separator at its end.
std::string RealPathOf(const std::string& path);

// The calls that read from a descriptor, and those that write to one.
std::vector<long> ReadCalls();
std::vector<long> WriteCalls();
// The calls that rename a file.
std::vector<long> RenameCalls();

// The bytes of its file that a call of ReadCalls or WriteCalls would read
// or write: where they begin (the descriptor's own position for a call
// that gives none) and how many it asks for.
struct CallRange {
    uint64_t offset = 0;
    uint64_t size = 0;
};
CallRange RangeOf(const StoppedCall& call);

}  // namespace quorvel::test
