#pragma once

#include <wx/app.h>

#include "app/EndRequest.h"
#include "platform/InstanceLock.h"

class QuorvelFrame;

// The application object: the whole start-up of the program (one instance
// per user, the settings, the main window, its geometry, the command line,
// the jobs and their backup catalogues) and its end.
class QuorvelApp : public wxApp {
public:
    QuorvelApp();
    ~QuorvelApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The first step of the start-up: when another instance of the program
    // runs for this user, hands it the request of the command line, if there
    // is one, or else says so, and ends this process with exit code 0.
    void CheckSingleInstance();
    // Gives the main window the saved size, then the saved position, made
    // to fit the desktop.
    void RestoreWindowGeometry();
    // An end asked for by the session (app/EndRequest.h).
    void RequestEnd() { m_endRequest.Request(); }

private:
    // The session's end when a command or a worker did not return in time:
    // the window's place and the settings are saved, the request socket and
    // the instance lock let go, and the process ends at once with exit code
    // 0, leaving them behind.
    [[noreturn]] void EndLeavingBehind();

    // What the program installs for its whole run: the system actions and
    // the dialogs that the code below the windows reaches.
    struct Services;

    // Held while this instance runs; why it could not be taken, when it
    // could not.
    platform::InstanceLock m_instanceLock;
    wxString m_instanceLockProblem;
    // Set by OnInit; the toolkit owns the window, which ends the program
    // when it goes.
    QuorvelFrame* m_mainFrame = nullptr;
    EndRequest m_endRequest;
};

wxDECLARE_APP(QuorvelApp);
