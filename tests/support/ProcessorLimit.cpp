/*
 * Narrows the calling thread's processor mask to a few of the processors it may use, and the
 * destructor puts the saved mask back.
 */
#include "support/ProcessorLimit.h"

namespace quorvel::test {

// The lowest-numbered allowed processors are taken; a count above the number allowed takes them
// all.
ProcessorLimit::ProcessorLimit(int count)
{
    limited = ::sched_getaffinity(0, sizeof before, &before) == 0;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; limited && cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    limited = limited && ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

ProcessorLimit::~ProcessorLimit()
{
    if (limited)
        ::sched_setaffinity(0, sizeof before, &before);
}

}  // namespace quorvel::test
