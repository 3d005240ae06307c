#pragma once

// An end of the program asked for by the system (the session ending, an
// interrupt): a close request to the main window, which saves the settings
// on the way and refuses while backups run. A modal dialog's loop may be
// running below the request; closing the main window under it would delete
// the dialog while its loop still uses it. So the program's own modal
// dialogs are cancelled first, innermost first, and the main window is
// closed once none is open; a message box of the toolkit's own is left for
// the user to answer, and the close follows its answer.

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
};
