#include "platform/OpenFileLimit.h"

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

// The limit the process was started with, once it was raised. Written
// before the raise, read in forked children: plain values, no locks.
rlimit startingLimit{};
std::atomic<bool> limitRaised{false};

// How many StartingOpenFileLimitForForks objects the thread holds; the
// forked child is a copy of the forking thread, with its count.
thread_local int forksStartingWithTheLimit = 0;

void InForkedChild()
{
    if (forksStartingWithTheLimit > 0)
        RestoreStartingOpenFileLimit();
}

}  // namespace

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    const rlimit starting = limit;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    startingLimit = starting;
    limitRaised.store(true);
}

void RestoreStartingOpenFileLimit()
{
    if (!limitRaised.load())
        return;
    // The hard limit is the current one: only the soft limit is put back.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    limit.rlim_cur = startingLimit.rlim_cur < limit.rlim_max ? startingLimit.rlim_cur : limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void ForgetStartingOpenFileLimit()
{
    limitRaised.store(false);
}

StartingOpenFileLimitForForks::StartingOpenFileLimitForForks()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, InForkedChild); });
    ++forksStartingWithTheLimit;
}

StartingOpenFileLimitForForks::~StartingOpenFileLimitForForks()
{
    --forksStartingWithTheLimit;
}

}  // namespace platform
