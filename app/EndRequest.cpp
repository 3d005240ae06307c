#include "app/EndRequest.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dialog.h>

#include "app/QuorvelFrame.h"
#include "gui/DialogEnd.h"
#include "gui/RunningCommand.h"

void EndRequest::Request()
{
    requested = true;
    CloseOrCancelInnermost();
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
        wxTheApp->CallAfter([this] { CloseOrCancelInnermost(); });
}

void EndRequest::CloseOrCancelInnermost()
{
    if (!requested)
        return;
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
                CloseOrCancelInnermost();
            });
        }
        return;
    }
    // A refused close (backups running) asks nothing again by itself.
    requested = false;
    for (wxWindow* window : wxTopLevelWindows) {
        // One closed already, by a close put off until now, is going.
        auto* frame = dynamic_cast<QuorvelFrame*>(window);
        if (frame && !frame->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(frame))
            frame->Close();
    }
}
