#include <gtest/gtest.h>

#include <atomic>

#include <boost/thread/thread.hpp>

#include "core/GuiThreadCall.h"
#include "support/EventLoop.h"
#include "support/WaitLimits.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::EventWaitLimit;
using quorvel::test::RunEventLoopUntil;

TEST(GuiThreadCallThreads, AWorkerGetsTheAnswerOfTheGuiThread)
{
    std::atomic<int> answer{0};
    boost::thread worker([&] { answer = CallOnGuiThreadAndWait([] { return IsGuiThread() ? 7 : -1; }, 0); });
    EXPECT_TRUE(RunEventLoopUntil([&] { return answer != 0; }));
    worker.join();
    EXPECT_EQ(answer, 7);
}

TEST(GuiThreadCallThreads, ACancelEndsTheWaitWhileTheGuiThreadHasNotAnswered)
{
    std::atomic<bool> interrupted{false};
    std::atomic<bool> answered{false};
    std::atomic<bool> asked{false};
    boost::thread worker([&] {
        try {
            CallOnGuiThreadAndWait(
                [&] {
                    asked = true;
                    return 1;
                },
                0);
            answered = true;
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // The GUI thread serves no call meanwhile: only the cancel can end the wait.
    worker.interrupt();
    const auto limit = EventWaitLimit();
    const bool ended = worker.try_join_for(boost::chrono::milliseconds(limit.count()));
    // The call still runs on the GUI thread, and its answer is dropped.
    DrainEventLoop();
    if (!ended)
        worker.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(interrupted);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(asked);
}

TEST(GuiThreadCallThreads, OnTheGuiThreadTheCallRunsAtOnce)
{
    EXPECT_EQ(CallOnGuiThreadAndWait([] { return 7; }, 0), 7);
}
