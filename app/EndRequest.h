#pragma once

// The end of the program asked for by the session (SIGTERM, SIGHUP, SIGINT):
// the program ends within a few seconds whatever runs or asks. Once asked,
// the end stays asked for the rest of the run.
//
// - The running operations (backups, restores) are cancelled as the user's
//   Cancel cancels them: recorded as cancelled, their workers let remove
//   what they had begun.
// - A modal dialog's loop may be running below the request; closing the
//   main window under it would delete the dialog while its loop still uses
//   it. So the dialogs open are answered Cancel first, innermost first, the
//   program's own and the toolkit's message boxes alike, and each dialog
//   opened after the request is answered Cancel without being shown:
//   nothing is done for a question nobody answered.
// - A command that holds the input (RunningCommand) is let return, and the
//   cancelled operations' workers are let end; then the main window is
//   closed, which saves the window and the settings.
// - What has not come by the time limit (a command blocked in a read, a
//   worker that does not end) is left behind: `leaveBehind` saves what the
//   program keeps and ends the process.
//
// A user's own close (the close button, File > Exit, the tray's Exit) is
// no end of the session: it asks and waits as ever.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class EndRequest : public wxModalDialogHook {
public:
    // Long enough for a cancelled backup to remove its archive on a loaded
    // machine; short enough for a session that waits for its programs.
    static constexpr std::chrono::milliseconds kTimeLimit{5000};

    using LeaveBehind = std::function<void()>;

    // `leaveBehind` is called once, on the GUI thread, when the end has not
    // come `limit` after it was asked for; none does nothing then.
    explicit EndRequest(LeaveBehind leaveBehind = {}, std::chrono::milliseconds limit = kTimeLimit);
    ~EndRequest() override;
    EndRequest(const EndRequest&) = delete;
    EndRequest& operator=(const EndRequest&) = delete;

    // Asks for the end, or carries on with it when asked again; GUI thread
    // only.
    void Request();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void CarryOn();
    void CarryOnLater(int milliseconds);
    void OnTimeLimit();

    LeaveBehind leaveBehind;
    std::chrono::milliseconds limit;
    // Innermost last. A dialog another hook keeps from being shown is
    // entered but never left: its entry empties when it is destroyed.
    std::vector<wxWeakRef<wxDialog>> openDialogs;
    bool requested = false;
    // Waiting for the running commands to return.
    bool waitingForCommands = false;
    bool leftBehind = false;
    // Made with the request: the toolkit is running by then.
    std::unique_ptr<wxTimer> timeLimit;
    std::unique_ptr<wxTimer> nextLook;
};
