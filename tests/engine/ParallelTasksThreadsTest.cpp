// Small tasks run on several threads: each exactly once, whatever the
// threads; a task's exception and a cancel of the calling thread end the
// run once the other threads are done with their task.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>

#include "engine/ParallelTasks.h"
#include "support/WaitLimits.h"

TEST(ParallelTasksThreads, EveryTaskRunsOnceWhateverTheThreads)
{
    for (const size_t count : {size_t(0), size_t(1), size_t(7), size_t(5000)}) {
        for (const unsigned threads : {0u, 1u, 2u, 8u}) {
            SCOPED_TRACE(testing::Message() << count << " task(s) on " << threads << " thread(s)");
            std::vector<std::atomic<int>> runs(count);
            RunTasks(count, threads, [&](size_t i) { ++runs[i]; });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "task " << i;
        }
    }
}

namespace {

// Tells that the thread it belongs to ended: made in a thread_local, it is
// destroyed when its thread ends.
struct AtThreadEnd {
    std::promise<void>* ended;
    ~AtThreadEnd() { ended->set_value(); }
};

bool WaitFor(const std::shared_future<void>& event)
{
    return event.wait_for(quorvel::test::EventWaitLimit()) == std::future_status::ready;
}

}  // namespace

// The first task to run on a helper thread fails. No other task ends before
// that failure was thrown, and one that starts after the throw also waits
// until the failing thread has ended, which it does once it has stopped the
// run: whatever the timing, each of the other threads can then start at most
// one task after the failure, the one it took before the run was stopped.
TEST(ParallelTasksThreads, AFailingTaskEndsTheRunWithItsException)
{
    constexpr unsigned kThreads = 4;
    constexpr size_t kTasks = 10000;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> failureTaken{false};
    std::atomic<size_t> failingTask{kTasks};
    std::promise<void> throwing;
    const std::shared_future<void> thrown = throwing.get_future().share();
    std::promise<void> failingThreadEnding;
    const std::shared_future<void> failingThreadEnded = failingThreadEnding.get_future().share();
    std::atomic<int> ran{0};
    std::atomic<int> startedAfterTheFailure{0};
    std::atomic<bool> waitedInVain{false};

    std::string message;
    try {
        RunTasks(kTasks, kThreads, [&](size_t i) {
            ++ran;
            if (std::this_thread::get_id() != caller && !failureTaken.exchange(true)) {
                thread_local AtThreadEnd atEnd{&failingThreadEnding};
                failingTask = i;
                throwing.set_value();
                throw std::runtime_error("task " + std::to_string(i) + " failed");
            }
            const bool afterTheFailure = thrown.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            if (afterTheFailure)
                ++startedAfterTheFailure;
            if (!WaitFor(thrown) || (afterTheFailure && !WaitFor(failingThreadEnded)))
                waitedInVain = true;
        });
    } catch (const std::runtime_error& failure) {
        message = failure.what();
    }
    ASSERT_FALSE(waitedInVain) << "a task waited in vain for the failure";
    EXPECT_EQ(message, "task " + std::to_string(failingTask.load()) + " failed") << "the failing task's exception";
    EXPECT_LE(startedAfterTheFailure.load(), int(kThreads - 1)) << "the other threads stopped taking tasks";
    EXPECT_LE(ran.load(), int(2 * kThreads - 1));
}

TEST(ParallelTasksThreads, ACancelOfTheCallingThreadStopsTheRun)
{
    // A million tasks of a millisecond each: the run ends only by the cancel.
    constexpr int kTasks = 1000000;
    std::atomic<int> ran{0};
    std::atomic<bool> interrupted{false};
    boost::thread caller([&] {
        try {
            RunTasks(kTasks, 2, [&](size_t) {
                ++ran;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    caller.interrupt();
    ASSERT_TRUE(caller.try_join_for(boost::chrono::milliseconds(quorvel::test::EventWaitLimit().count())));
    EXPECT_TRUE(interrupted);
    EXPECT_LT(ran.load(), kTasks);
}
