#include "core/GuiThread.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/thread.h>

namespace {

// The GUI thread runs queued calls in slices: after this many calls or this
// much time it goes back to the event loop (input, painting, timers) and
// goes on at the next idle time. Whatever the workers post, the window keeps
// answering.
constexpr size_t kCallsPerSlice = 1000;
constexpr std::chrono::milliseconds kSliceTime(8);

struct PendingCalls {
    // Held while a call is handed over, up to the application's answer, and
    // by the application's end: once that has taken it, no thread reaches
    // the application object any more, which is destroyed soon after.
    std::mutex handOffMutex;
    bool ended = false;

    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    // True from the moment a drain is asked of the application until a
    // slice begins, and while a slice's leftovers wait for the idle time;
    // meanwhile a post asks for nothing more.
    bool drainRequested = false;
    // GUI thread only: a slice left calls in the queue for the next idle
    // time, and the application whose idle events carry them on.
    bool continueWhenIdle = false;
    wxAppConsole* idleHandlerApp = nullptr;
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

void RunSlice();

void OnIdle(wxIdleEvent& event)
{
    event.Skip();
    PendingCalls& pending = Pending();
    if (!pending.continueWhenIdle)
        return;
    RunSlice();
    if (pending.continueWhenIdle)
        event.RequestMore();
}

// Leaves the rest of the queue to the next idle time, which comes after the
// event loop has handled what else is waiting. (A call queued with the
// application's CallAfter would not do: the application runs every such
// call, also those queued meanwhile, before it returns to the loop.)
void ContinueWhenIdle()
{
    PendingCalls& pending = Pending();
    wxAppConsole* app = wxTheApp;
    if (!app)
        return;
    if (pending.idleHandlerApp != app) {
        app->Bind(wxEVT_IDLE, &OnIdle);
        pending.idleHandlerApp = app;
    }
    pending.continueWhenIdle = true;
    app->WakeUpIdle();
}

// Runs queued calls one by one, outside the lock, so that a call may itself
// post or run further calls; stops after a slice's worth.
void RunSlice()
{
    PendingCalls& pending = Pending();
    pending.continueWhenIdle = false;
    {
        // From here on a post asks for a drain anew: a call of this slice
        // may run an event loop of its own (a modal dialog), which must go
        // on with the calls queued meanwhile.
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.drainRequested = false;
    }
    const auto sliceEnd = std::chrono::steady_clock::now() + kSliceTime;
    std::function<void()> call;
    for (size_t ran = 0; ran < kCallsPerSlice && std::chrono::steady_clock::now() < sliceEnd; ++ran) {
        if (!TakeNext(call))
            return;
        call();
        call = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        if (pending.calls.empty())
            return;
        pending.drainRequested = true;
    }
    ContinueWhenIdle();
}

// Asked of the application by the first post after a slice began. A slice
// already left for the idle time carries the queue on; this one would run
// before the event loop gets its turn.
void StartDrain()
{
    if (!Pending().continueWhenIdle)
        RunSlice();
}

// Runs every queued call, also those queued meanwhile.
void RunAll()
{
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
    PendingCalls& pending = Pending();
    // A call dropped here is destroyed on return, after the hold: what it
    // holds may post again.
    std::lock_guard<std::mutex> handOff(pending.handOffMutex);
    wxAppConsole* app = wxTheApp;
    if (!app || pending.ended)
        return;
    bool askForDrain = false;
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        pending.calls.push_back(std::move(call));
        askForDrain = !pending.drainRequested;
        pending.drainRequested = true;
    }
    if (askForDrain)
        app->CallAfter([] { StartDrain(); });
}

void EndHandOffToGuiThread()
{
    PendingCalls& pending = Pending();
    std::lock_guard<std::mutex> handOff(pending.handOffMutex);
    pending.ended = true;
}

void RunOnGuiThread(std::function<void()> call)
{
    if (!IsGuiThread()) {
        PostToGuiThread(std::move(call));
        return;
    }
    RunAll();
    if (call)
        call();
}
