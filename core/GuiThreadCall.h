#pragma once

// Runs a call on the GUI thread and hands its result back to a worker that
// waits for it. On the GUI thread the call runs at once. When the program is
// ending and the call can no longer run, the worker gets `fallback`.

#include <future>
#include <memory>
#include <optional>
#include <utility>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>

#include "core/GuiThread.h"

template <class Result, class Call>
Result CallOnGuiThreadAndWait(Call call, Result fallback)
{
    if (IsGuiThread())
        return call();
    auto promise = std::make_shared<std::promise<Result>>();
    std::future<Result> answer = promise->get_future();
    // Answers with the fallback when the call is dropped without running.
    struct Guard {
        Guard(std::shared_ptr<std::promise<Result>> answerTo, Result otherwise)
            : promise(std::move(answerTo)), fallback(std::move(otherwise))
        {
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        std::shared_ptr<std::promise<Result>> promise;
        Result fallback;
        bool answered = false;
        ~Guard()
        {
            if (!answered)
                promise->set_value(fallback);
        }
    };
    auto guard = std::make_shared<Guard>(promise, fallback);
    PostToGuiThread([guard, call]() mutable {
        guard->promise->set_value(call());
        guard->answered = true;
    });
    guard.reset();
    return answer.get();
}

// The same for a worker thread that a cancel may interrupt while it waits:
// the wait is a thread interruption point (boost::thread_interrupted is
// thrown out of it), so a cancelled operation does not keep its worker
// waiting for a dialog. The call still runs on the GUI thread and its answer
// is then dropped.
template <class Result, class Call>
Result CallOnGuiThreadAndWaitInterruptibly(Call call, Result fallback)
{
    if (IsGuiThread())
        return call();
    // Shared with the GUI thread, which may answer after the worker left.
    struct Answer {
        boost::mutex mutex;
        boost::condition_variable ready;
        std::optional<Result> value;

        void Set(Result result)
        {
            {
                boost::lock_guard<boost::mutex> lock(mutex);
                if (value)
                    return;
                value.emplace(std::move(result));
            }
            ready.notify_all();
        }
    };
    // Answers with the fallback when the call is dropped without running.
    struct Guard {
        Guard(std::shared_ptr<Answer> answerTo, Result otherwise)
            : answer(std::move(answerTo)), fallback(std::move(otherwise))
        {
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { answer->Set(fallback); }
        std::shared_ptr<Answer> answer;
        Result fallback;
    };
    auto answer = std::make_shared<Answer>();
    auto guard = std::make_shared<Guard>(answer, fallback);
    PostToGuiThread([guard, call]() mutable { guard->answer->Set(call()); });
    guard.reset();
    boost::unique_lock<boost::mutex> lock(answer->mutex);
    while (!answer->value)
        answer->ready.wait(lock);  // an interruption point
    return *answer->value;
}
