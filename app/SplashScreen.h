#pragma once

#include <functional>
#include <memory>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "gui/forms/SplashScreenBase.h"

class Job;
class JobManager;

// The splash screen of the start-up: shows the program's picture with the
// loading progress and the version while a thread of its own reads every
// listed job's backup notes and catalogue; when the thread ends it closes
// itself and shows the main window. It reacts to no input and cannot be
// closed before the loading ends.
class SplashScreen : public SplashScreenBase {
public:
    // For the (hidden) main window; not shown yet. The main window may be
    // destroyed meanwhile (an Exit from the icon's menu): it is then not
    // shown.
    explicit SplashScreen(wxFrame* mainFrame);
    ~SplashScreen() override;

    // Sets "Loading jobs...", shows the splash screen and starts the loading
    // thread. GUI thread. The main window holds back the snapshot requests
    // until the loading ends.
    void Start();

    wxString GetStatusText() const { return m_statusText->GetLabel(); }

    // What the loading thread does for each listed job (a copy): read its
    // backup notes and its catalogue. Tests put another in place; returns
    // the one it replaces.
    using JobCatalogueReader = std::function<void(Job&)>;
    static JobCatalogueReader ReplaceJobCatalogueReader(JobCatalogueReader reader);

private:
    // Shared by the splash screen and its loading thread. `splash` is read
    // and cleared on the GUI thread only: the thread hands it over in its
    // queued calls, which find it cleared once the splash screen is gone.
    struct Link {
        SplashScreen* splash = nullptr;
    };

    // The loading thread's body; `link` is its way back to the window.
    static void LoadingThreadMain(std::shared_ptr<Link> link);
    // GUI thread: what the loading thread's end asks for.
    void OnLoadingThreadExit();
    // Tells the main window whether the backup catalogues are being loaded.
    void SetCataloguesLoading(bool loading);
    void SetStatusText(const wxString& text);
    static JobCatalogueReader& ReadJobCatalogue();
    static void ReadAndTakeCatalogue(JobManager& jobs, Job& job);

    void OnCloseRequest(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    wxStaticText* m_statusText = nullptr;
    wxStaticText* m_versionText = nullptr;
    wxWeakRef<wxFrame> m_mainFrame;
    std::shared_ptr<Link> m_link;
    bool m_loadingEnded = false;
};
