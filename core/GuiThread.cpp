#include "core/GuiThread.h"

#include <deque>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/thread.h>

namespace {

struct PendingCalls {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    // True while a drain has been asked of the application and not yet begun.
    bool drainRequested = false;
};

// Never destroyed: worker threads may still post while the process ends.
PendingCalls& Pending()
{
    static PendingCalls* const pending = new PendingCalls;
    return *pending;
}

bool TakeNext(std::function<void()>& call)
{
    PendingCalls& pending = Pending();
    std::lock_guard<std::mutex> lock(pending.mutex);
    if (pending.calls.empty())
        return false;
    call = std::move(pending.calls.front());
    pending.calls.pop_front();
    return true;
}

// Runs the queued calls one by one, outside the lock, so that a call may
// itself post or run further calls.
void DrainPendingCalls()
{
    {
        PendingCalls& pending = Pending();
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.drainRequested = false;
    }
    std::function<void()> call;
    while (TakeNext(call)) {
        call();
        call = nullptr;
    }
}

}  // namespace

bool IsGuiThread()
{
    return wxThread::IsMain();
}

void PostToGuiThread(std::function<void()> call)
{
    if (!call)
        return;
    wxAppConsole* app = wxTheApp;
    if (!app)
        return;
    PendingCalls& pending = Pending();
    bool askForDrain = false;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.calls.push_back(std::move(call));
        askForDrain = !pending.drainRequested;
        pending.drainRequested = true;
    }
    if (askForDrain)
        app->CallAfter([] { DrainPendingCalls(); });
}

void RunOnGuiThread(std::function<void()> call)
{
    if (!IsGuiThread()) {
        PostToGuiThread(std::move(call));
        return;
    }
    DrainPendingCalls();
    if (call)
        call();
}
