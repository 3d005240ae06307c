#pragma once

#include <functional>
#include <future>

#include <boost/thread/thread.hpp>

namespace quorvel::test {

// Runs `work` on a worker thread whose operation was cancelled before the
// work began; returns whether the work stopped at an interruption point.
inline bool RunCancelled(const std::function<void()>& work)
{
    bool interrupted = false;
    std::promise<void> cancelled;
    std::shared_future<void> started = cancelled.get_future().share();
    boost::thread worker([&] {
        started.wait();  // not an interruption point
        try {
            work();
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    worker.interrupt();
    cancelled.set_value();
    worker.join();
    return interrupted;
}

}  // namespace quorvel::test
