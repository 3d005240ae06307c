#pragma once

#include <wx/app.h>
#include <wx/snglinst.h>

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
    // runs for this user, says so and ends this process with exit code 0.
    void CheckSingleInstance();
    // Gives the main window the saved size, then the saved position, made
    // to fit the desktop.
    void RestoreWindowGeometry();

private:
    // What the program installs for its whole run: the system actions and
    // the dialogs that the code below the windows reaches.
    struct Services;

    wxSingleInstanceChecker* m_singleInstanceChecker = nullptr;
    // Set by OnInit; the toolkit owns the window, which ends the program
    // when it goes.
    QuorvelFrame* m_mainFrame = nullptr;
};

wxDECLARE_APP(QuorvelApp);
