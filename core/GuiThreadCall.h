#pragma once

// Runs a call on the GUI thread and hands its result back to a worker that
// waits for it. On the GUI thread the call runs at once. When the program is
// ending and the call can no longer run, the worker gets `fallback`.

#include <future>
#include <memory>
#include <utility>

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
