#include <gtest/gtest.h>

#include <atomic>

#include <boost/thread/thread.hpp>

#include "core/GuiThreadCall.h"
#include "support/EventLoop.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;

TEST(GuiThreadCallThreads, AWorkerGetsTheAnswerOfTheGuiThread)
{
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    boost::thread worker([&] {
        answer = CallOnGuiThreadAndWaitInterruptibly([] { return IsGuiThread() ? 42 : -1; }, 0);
        done = true;
    });
    ASSERT_TRUE(RunEventLoopUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer, 42);
}

// A cancel reaches a worker that waits for a dialog: it leaves the wait at
// once; the call still runs later and its answer is dropped safely.
TEST(GuiThreadCallThreads, AnInterruptEndsTheWorkersWait)
{
    std::atomic<bool> interrupted{false};
    std::atomic<bool> answered{false};
    std::atomic<bool> ran{false};
    boost::thread worker([&] {
        try {
            CallOnGuiThreadAndWaitInterruptibly(
                [&] {
                    ran = true;
                    return 1;
                },
                0);
            answered = true;
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // The event loop does not run: the call cannot have been answered.
    worker.interrupt();
    ASSERT_TRUE(worker.try_join_for(boost::chrono::milliseconds(quorvel::test::EventWaitLimit().count())));
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(answered);
    DrainEventLoop();
    EXPECT_TRUE(ran);
}

TEST(GuiThreadCallThreads, OnTheGuiThreadTheCallRunsAtOnce)
{
    EXPECT_EQ(CallOnGuiThreadAndWaitInterruptibly([] { return 7; }, 0), 7);
}
