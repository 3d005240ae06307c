#include "gui/RunningCommand.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// A window whose close was put off, and whether that close could not be
// refused.
struct PutOffClose {
    wxWeakRef<wxWindow> window;
    bool force;
};

// What waits for the running commands to end.
struct WhatWaitsForCommands {
    int commands = 0;
    std::vector<PutOffClose> closes;
    std::vector<std::function<void()>> calls;
};

WhatWaitsForCommands& TheWaiting()
{
    static WhatWaitsForCommands waiting;
    return waiting;
}

void PutOff(wxWindow* window, bool force)
{
    std::vector<PutOffClose>& closes = TheWaiting().closes;
    const auto asked = std::find_if(closes.begin(), closes.end(),
                                    [window](const PutOffClose& close) { return close.window == window; });
    if (asked == closes.end())
        closes.push_back({window, force});
    else
        asked->force = asked->force || force;
}

// Takes the request to close a window while a command runs.
class CloseFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_CLOSE_WINDOW)
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (!window)
            return Event_Skip;
        // A question of the command, answered by its close.
        if (const auto* dialog = dynamic_cast<const wxDialog*>(window); dialog && dialog->IsModal())
            return Event_Skip;
        PutOff(window, !static_cast<wxCloseEvent&>(event).CanVeto());
        return Event_Processed;
    }
};

CloseFilter closeFilter;

// Once the last command has returned to the event loop: the closes put off,
// then the calls that waited, in the order they came. A command begun
// since keeps them waiting for its own end.
void CarryOutWhatWaited()
{
    WhatWaitsForCommands& waiting = TheWaiting();
    if (waiting.commands > 0)
        return;
    const std::vector<PutOffClose> closes = std::exchange(waiting.closes, {});
    const std::vector<std::function<void()>> calls = std::exchange(waiting.calls, {});
    for (const PutOffClose& close : closes) {
        if (close.window)
            close.window->Close(close.force);
    }
    for (const std::function<void()>& call : calls)
        call();
}

}  // namespace

RunningCommand::RunningCommand()
{
    if (TheWaiting().commands++ == 0)
        wxEvtHandler::AddFilter(&closeFilter);
}

RunningCommand::~RunningCommand()
{
    if (--TheWaiting().commands > 0)
        return;
    wxEvtHandler::RemoveFilter(&closeFilter);
    // Queued now, carried out once the command's caller has returned to the
    // event loop.
    if (wxTheApp)
        wxTheApp->CallAfter(&CarryOutWhatWaited);
}

bool RunningCommand::Any()
{
    return TheWaiting().commands > 0;
}

void RunningCommand::AfterCommands(std::function<void()> call)
{
    TheWaiting().calls.push_back(std::move(call));
}
