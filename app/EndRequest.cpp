#include "app/EndRequest.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>

#include "app/QuorvelFrame.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "gui/DialogEnd.h"
#include "gui/RunningCommand.h"

namespace {

// How often the end looks again whether the cancelled workers have ended.
constexpr int kWorkersLookMilliseconds = 50;

}  // namespace

EndRequest::EndRequest(LeaveBehind leaveBehind, std::chrono::milliseconds limit)
    : leaveBehind(std::move(leaveBehind)), limit(limit)
{
}

EndRequest::~EndRequest() = default;

void EndRequest::Request()
{
    if (!requested) {
        requested = true;
        timeLimit = std::make_unique<wxTimer>();
        timeLimit->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimeLimit(); });
        timeLimit->StartOnce(static_cast<int>(limit.count()));
    }
    CarryOn();
}

int EndRequest::Enter(wxDialog* dialog)
{
    // Asked after the end was: answered Cancel, and never shown.
    if (requested)
        return wxID_CANCEL;
    openDialogs.push_back(dialog);
    return wxID_NONE;
}

void EndRequest::Exit(wxDialog* dialog)
{
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), dialog), openDialogs.end());
    // The dialog's caller still runs on the stack: the next step waits
    // until it has returned to the event loop.
    if (requested)
        wxTheApp->CallAfter([this] { CarryOn(); });
}

void EndRequest::CarryOn()
{
    if (!requested || leftBehind)
        return;
    // First, so that the workers remove what they had begun while the
    // dialogs and the commands are let go.
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    engine->CancelAllOperations();
    // Dialogs destroyed without having been shown.
    openDialogs.erase(std::remove_if(openDialogs.begin(), openDialogs.end(),
                                     [](const wxWeakRef<wxDialog>& open) { return !open; }),
                      openDialogs.end());
    if (!openDialogs.empty()) {
        // Its end comes back here through Exit.
        CancelShownDialog(*openDialogs.back());
        return;
    }
    if (RunningCommand::Any()) {
        if (!waitingForCommands) {
            waitingForCommands = true;
            RunningCommand::AfterCommands([this] {
                waitingForCommands = false;
                CarryOn();
            });
        }
        return;
    }
    if (engine->IsAnyWorkerAlive()) {
        CarryOnLater(kWorkersLookMilliseconds);
        return;
    }
    // Nothing runs now: the window's close is not refused for a backup.
    for (wxWindow* window : wxTopLevelWindows) {
        // One closed already, by a close put off until now, is going.
        auto* frame = dynamic_cast<QuorvelFrame*>(window);
        if (frame && !frame->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(frame))
            frame->Close(true);
    }
}

void EndRequest::CarryOnLater(int milliseconds)
{
    if (!nextLook) {
        nextLook = std::make_unique<wxTimer>();
        nextLook->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CarryOn(); });
    }
    if (!nextLook->IsRunning())
        nextLook->StartOnce(milliseconds);
}

void EndRequest::OnTimeLimit()
{
    if (leftBehind)
        return;
    leftBehind = true;
    if (nextLook)
        nextLook->Stop();
    if (leaveBehind)
        leaveBehind();
}
