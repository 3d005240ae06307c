#pragma once

// Keeps the calling thread, and the threads it starts while in scope, on
// its first `count` processors (all it may run on when it has fewer): the
// program's thread pools size themselves by the processors a thread may run
// on, so they are as few.

#include <sched.h>

namespace quorvel::test {

class ProcessorLimit {
public:
    explicit ProcessorLimit(int count);
    ~ProcessorLimit();
    ProcessorLimit(const ProcessorLimit&) = delete;
    ProcessorLimit& operator=(const ProcessorLimit&) = delete;

    // False when the limit could not be set: the test is then not what it
    // means to be.
    bool Limited() const { return limited; }

private:
    cpu_set_t before;
    bool limited = false;
};

}  // namespace quorvel::test
