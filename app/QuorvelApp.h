#pragma once

#include <memory>

#include <wx/app.h>
#include <wx/snglinst.h>

class QuorvelFrame;
struct StartupCommand;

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

    QuorvelFrame* GetMainFrame() const { return m_mainFrame; }

private:
    struct Services;

    wxSingleInstanceChecker* m_singleInstanceChecker = nullptr;
    QuorvelFrame* m_mainFrame = nullptr;
    // What the program installs for its whole run: the system actions and
    // the dialogs that the code below the windows reaches.
    std::unique_ptr<Services> m_services;
};

wxDECLARE_APP(QuorvelApp);
