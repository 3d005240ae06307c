#pragma once

// Runs a call on the GUI thread and hands its result back to a worker that
// waits for it. On the GUI thread the call runs at once. When the program is
// ending and the call can no longer run, the worker gets `fallback`.
//
// A worker's wait is an interruption point: a cancel of its operation ends
// the wait with boost::thread_interrupted, also while a dialog it asked for
// is still open. The call then still runs (or has run) on the GUI thread,
// and its answer is dropped.

#include <memory>
#include <utility>

#include <boost/optional.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

#include "core/GuiThread.h"

template <class Result, class Call>
Result CallOnGuiThreadAndWait(Call call, Result fallback)
{
    if (IsGuiThread())
        return call();
    // Shared with the GUI thread, which may answer after the worker left.
    struct Answer {
        boost::mutex mutex;
        boost::condition_variable given;
        boost::optional<Result> value;

        void Give(Result result)
        {
            {
                boost::lock_guard<boost::mutex> lock(mutex);
                if (!value)
                    value = std::move(result);
            }
            given.notify_all();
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
        ~Guard() { answer->Give(std::move(fallback)); }
        std::shared_ptr<Answer> answer;
        Result fallback;
    };
    auto answer = std::make_shared<Answer>();
    auto guard = std::make_shared<Guard>(answer, fallback);
    PostToGuiThread([guard, call]() mutable { guard->answer->Give(call()); });
    guard.reset();
    boost::unique_lock<boost::mutex> lock(answer->mutex);
    while (!answer->value)
        answer->given.wait(lock);  // an interruption point
    return std::move(*answer->value);
}
