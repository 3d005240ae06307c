#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>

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

namespace {

// Posts `count` calls from a worker; the n-th appends n to `ran`.
void PostNumberedCallsFromAWorker(std::vector<int>& ran, int count)
{
    std::thread([&ran, count] {
        for (int i = 0; i < count; ++i)
            PostToGuiThread([&ran, i] { ran.push_back(i); });
    }).join();
}

std::vector<int> NumbersBelow(int end)
{
    std::vector<int> numbers(end);
    std::iota(numbers.begin(), numbers.end(), 0);
    return numbers;
}

}  // namespace

// A flood of hand-offs is taken in slices, with the event loop's turn in
// between: what else waits (an event queued behind the flood, a timer) is
// handled before the flood ends, and the flood still runs whole, in order.
TEST(GuiThreadTest, AFloodOfCallsLetsTheEventLoopRunBeforeItEnds)
{
    constexpr int kCalls = 100000;
    std::vector<int> ran;
    PostNumberedCallsFromAWorker(ran, kCalls);
    size_t ranBeforeQueuedEvent = 0;
    bool queuedEventRan = false;
    wxTheApp->CallAfter([&] {
        ranBeforeQueuedEvent = ran.size();
        queuedEventRan = true;
    });

    ASSERT_TRUE(RunEventLoopUntil([&] { return ran.size() == kCalls; }));
    ASSERT_TRUE(queuedEventRan);
    EXPECT_LT(ranBeforeQueuedEvent, size_t(kCalls));
    EXPECT_EQ(ran, NumbersBelow(kCalls));
}

TEST(GuiThreadTest, ATimerDueDuringAFloodOfSlowCallsFiresBeforeTheFloodEnds)
{
    // Each call takes a millisecond: the flood outlasts a slice whatever
    // the machine's speed, and the timer is due before the first slice ends.
    constexpr int kCalls = 100;
    int ran = 0;
    int ranWhenTimerFired = -1;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ranWhenTimerFired = ran; });
    timer.StartOnce(1);
    std::thread([&] {
        for (int i = 0; i < kCalls; ++i) {
            PostToGuiThread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ++ran;
            });
        }
    }).join();

    ASSERT_TRUE(RunEventLoopUntil([&] { return ran == kCalls && ranWhenTimerFired >= 0; }));
    EXPECT_LT(ranWhenTimerFired, kCalls);
}

TEST(GuiThreadTest, RunOnTheGuiThreadCarriesOutAWholeFloodFirst)
{
    constexpr int kCalls = 20000;
    std::vector<int> ran;
    PostNumberedCallsFromAWorker(ran, kCalls);
    wxTheApp->ProcessPendingEvents();  // a first slice, the rest left for later

    RunOnGuiThread([&] { ran.push_back(kCalls); });
    EXPECT_EQ(ran, NumbersBelow(kCalls + 1));
}
