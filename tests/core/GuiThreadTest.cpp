#include <gtest/gtest.h>

#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include <wx/app.h>

#include "core/GuiThread.h"
#include "support/EventLoop.h"

using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;

TEST(GuiThreadTest, OnlyTheTestThreadIsTheGuiThread)
{
    EXPECT_TRUE(IsGuiThread());
    bool onWorker = true;
    std::thread([&] { onWorker = IsGuiThread(); }).join();
    EXPECT_FALSE(onWorker);
}

TEST(GuiThreadTest, CallsPostedFromManyThreadsRunOnTheGuiThreadInPostingOrder)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::mutex ticketMutex;
    int nextTicket = 0;
    std::vector<int> ran;  // touched on the GUI thread only
    bool allOnGuiThread = true;

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) {
                // The ticket is taken in the same hold as the post, so the
                // tickets give the order in which the calls were posted.
                std::lock_guard<std::mutex> lock(ticketMutex);
                const int ticket = nextTicket++;
                PostToGuiThread([&, ticket] {
                    allOnGuiThread = allOnGuiThread && IsGuiThread();
                    ran.push_back(ticket);
                });
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    ASSERT_TRUE(RunEventLoopUntil([&] { return ran.size() == kThreads * kPerThread; }));
    std::vector<int> expected(kThreads * kPerThread);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_TRUE(allOnGuiThread);
}

TEST(GuiThreadTest, RunOnTheGuiThreadFirstCarriesOutQueuedCallsThenRunsAtOnce)
{
    std::vector<int> ran;
    std::thread([&] {
        PostToGuiThread([&] { ran.push_back(1); });
        RunOnGuiThread([&] { ran.push_back(2); });  // posted: not the GUI thread
    }).join();
    EXPECT_TRUE(ran.empty());

    RunOnGuiThread([&] { ran.push_back(3); });
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    DrainEventLoop();  // the queued drain finds nothing left to run twice
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(GuiThreadTest, NothingIsQueuedOnceTheApplicationObjectIsGone)
{
    bool ran = false;
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxAppConsole::SetInstance(nullptr);
    PostToGuiThread([&] { ran = true; });
    wxAppConsole::SetInstance(app);

    int later = 0;
    PostToGuiThread([&] { ++later; });
    ASSERT_TRUE(RunEventLoopUntil([&] { return later == 1; }));
    EXPECT_FALSE(ran);
}
