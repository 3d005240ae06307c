#include "gui/WorkWithInputHeld.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/eventfilter.h>
#include <wx/utils.h>

#include "gui/RunningCommand.h"

namespace {

// Drops the user's input to every window of the program while it lives.
class InputHold : public wxEventFilter {
public:
    InputHold() { wxEvtHandler::AddFilter(this); }
    ~InputHold() override { wxEvtHandler::RemoveFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    int FilterEvent(wxEvent& event) override { return IsInput(event.GetEventType()) ? Event_Processed : Event_Skip; }

private:
    static bool IsInput(wxEventType type)
    {
        // What starts an action: a key's or a button's release is let
        // through, as the toolkit keeps track of what is held down.
        static const wxEventType inputs[] = {
            wxEVT_KEY_DOWN,    wxEVT_CHAR,          wxEVT_CHAR_HOOK,  wxEVT_LEFT_DOWN,    wxEVT_LEFT_DCLICK,
            wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_DCLICK, wxEVT_MOUSEWHEEL,
            wxEVT_MENU,        wxEVT_CONTEXT_MENU};
        return std::find(std::begin(inputs), std::end(inputs), type) != std::end(inputs);
    }
};

// Runs the event loop that is running, or one of its own when none is, until
// `done` is set.
void DispatchUntil(const std::atomic<bool>& done)
{
    wxGUIEventLoop own;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    std::optional<wxEventLoopActivator> activated;
    if (!loop) {
        activated.emplace(&own);
        loop = &own;
    }
    // The thread wakes the loop as it ends; the timeout only bounds a wake
    // that came between the test and the wait.
    while (!done)
        loop->DispatchTimeout(50);
}

}  // namespace

void RunWithInputHeld(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done = true;
            wxWakeUpIdle();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, the window waiting.
        work();
        return;
    }
    {
        // A close asked meanwhile waits for the command, which runs at
        // least as long as its work.
        const RunningCommand running;
        const InputHold hold;
        const wxBusyCursor busy;
        DispatchUntil(done);
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
