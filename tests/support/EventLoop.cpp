#include "support/EventLoop.h"

#include <memory>

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include "core/GuiThread.h"

namespace quorvel::test {

namespace {

// One turn of an event loop: queued events, then the toolkit's events and
// timers, then idle time (where the GUI thread goes on with a long queue of
// hand-offs). The toolkit's own loop has its idle time among its events;
// the console loop's is added here.
void DispatchOnce(wxEventLoopBase& loop)
{
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    loop.DispatchTimeout(2);
    if (wxTheApp) {
        wxTheApp->ProcessPendingEvents();
#ifndef QUORVEL_TEST_GUI
        wxTheApp->ProcessIdle();
#endif
    }
}

template <class Step>
void WithActiveLoop(Step step)
{
    if (wxEventLoopBase* active = wxEventLoopBase::GetActive()) {
        step(*active);
        return;
    }
    // The application's traits make the right kind of loop: a console one
    // in the windowless tests, a GUI one under the display.
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    wxEventLoopActivator activator(loop.get());
    step(*loop);
}

}  // namespace

bool RunEventLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = false;
    WithActiveLoop([&](wxEventLoopBase& loop) {
        while (!(held = condition()) && std::chrono::steady_clock::now() < deadline)
            DispatchOnce(loop);
    });
    return held;
}

bool RunToolkitLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool held = false;
    WithActiveLoop([&](wxEventLoopBase& loop) {
        while (!(held = condition()) && std::chrono::steady_clock::now() < deadline)
            loop.DispatchTimeout(2);
    });
    return held;
}

void DrainEventLoop()
{
    // The loop takes long queues of hand-offs slice by slice.
    RunOnGuiThread(nullptr);
    WithActiveLoop([](wxEventLoopBase& loop) {
        for (int i = 0; i < 3; ++i)
            DispatchOnce(loop);
    });
}

}  // namespace quorvel::test
