/*
 * Hands out task indexes from one shared atomic counter to helper threads and the calling thread,
 * which each loop until the counter passes `count` or `stopping` is set; the first exception a
 * helper catches is kept and thrown once every helper is joined.
 */
#include "engine/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/thread/thread.hpp>

void RunTasks(size_t count, unsigned threads, const std::function<void(size_t)>& task)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> stopping{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t i; !stopping && (i = next++) < count;)
                task(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            stopping = true;
        }
    };
    std::vector<std::thread> helpers;
    // One helper fewer than the threads, since the caller works too, and none beyond the tasks
    // after the first: threads 4 with count 2 give one helper; threads 0 or count 0 give none.
    const size_t helpersWanted = std::min<size_t>(std::max(threads, 1u) - 1, count > 0 ? count - 1 : 0);
    for (size_t i = 0; i < helpersWanted; ++i)
        helpers.emplace_back(work);
    try {
        for (size_t i; !stopping && (boost::this_thread::interruption_point(), (i = next++) < count);)
            task(i);
    } catch (...) {
        // The caller's own exception or interruption is thrown after the joins, in place of any
        // failure a helper recorded.
        stopping = true;
        for (std::thread& helper : helpers)
            helper.join();
        throw;
    }
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}
