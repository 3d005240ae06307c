#include "gui/WorkWithInputHeld.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

bool IsAModalDialogOpen()
{
    for (const wxWindow* window : wxTopLevelWindows) {
        if (const auto* dialog = dynamic_cast<const wxDialog*>(window); dialog && dialog->IsModal())
            return true;
    }
    return false;
}

// Asks the window to close once the command that held the input has
// returned to the event loop: not while a modal dialog of it is open, whose
// caller still works with the window.
void CloseOnceNoDialogIsOpen(const wxWeakRef<wxWindow>& window, bool force)
{
    wxTheApp->CallAfter([window, force] {
        if (!window)
            return;
        if (!IsAModalDialogOpen()) {
            window->Close(force);
            return;
        }
        // Tried again a little later: the dialog's loop would run a call
        // queued at once again and again.
        auto* later = new wxTimer;
        later->Bind(wxEVT_TIMER, [later, window, force](wxTimerEvent&) {
            CloseOnceNoDialogIsOpen(window, force);
            wxTheApp->CallAfter([later] { delete later; });
        });
        later->StartOnce(100);
    });
}

// Drops the user's input to every window of the program while it lives. A
// window asked to close meanwhile (its close button, the session's end) is
// asked again once the hold ends, when no command is half done: the request
// is put off, not lost.
class InputHold : public wxEventFilter {
public:
    InputHold() { wxEvtHandler::AddFilter(this); }
    ~InputHold() override
    {
        wxEvtHandler::RemoveFilter(this);
        for (const auto& [window, force] : closesAsked)
            CloseOnceNoDialogIsOpen(window, force);
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CLOSE_WINDOW) {
            auto& close = static_cast<wxCloseEvent&>(event);
            if (auto* window = wxDynamicCast(close.GetEventObject(), wxWindow))
                closesAsked.emplace_back(window, !close.CanVeto());
            return Event_Processed;
        }
        return IsInput(event.GetEventType()) ? Event_Processed : Event_Skip;
    }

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

    // The windows asked to close, and whether the close could not be
    // refused.
    std::vector<std::pair<wxWeakRef<wxWindow>, bool>> closesAsked;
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
        const InputHold hold;
        const wxBusyCursor busy;
        DispatchUntil(done);
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
