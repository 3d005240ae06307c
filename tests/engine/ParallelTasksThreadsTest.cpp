// Small tasks run on several threads: each exactly once, whatever the
// threads; a task's exception and a cancel of the calling thread end the
// run once the other threads are done with their task.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>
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

TEST(ParallelTasksThreads, AFailingTaskEndsTheRunWithItsException)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(RunTasks(10000, 4,
                          [&](size_t i) {
                              ++ran;
                              if (i == 100)
                                  throw std::runtime_error("task 100 failed");
                          }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 10000) << "the other tasks stopped";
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
