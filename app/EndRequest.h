#pragma once

// An end of the program asked for by the system (the session ending, an
// interrupt): a close request to the main window, which saves the settings
// on the way and refuses while backups run. A modal dialog's loop may be
// running below the request; closing the main window under it would delete
// the dialog while its loop still uses it. So the dialogs open are answered
// Cancel first, innermost first, the program's own and the toolkit's message
// boxes alike, and each dialog opened after the request is answered Cancel
// without being shown: nothing is done for a question nobody answered. A
// command that holds the input (RunningCommand) is let return first. The
// main window is closed once none of them is left.

#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

class EndRequest : public wxModalDialogHook {
public:
    EndRequest() = default;
    EndRequest(const EndRequest&) = delete;
    EndRequest& operator=(const EndRequest&) = delete;

    // Asks for the end; GUI thread only.
    void Request();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void CloseOrCancelInnermost();

    // Innermost last. A dialog another hook keeps from being shown is
    // entered but never left: its entry empties when it is destroyed.
    std::vector<wxWeakRef<wxDialog>> openDialogs;
    bool requested = false;
    // Waiting for the running commands to return.
    bool waitingForCommands = false;
};
