#include "app/QuorvelApp.h"

#include <csignal>
#include <cstdlib>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

#include "app/QuorvelFrame.h"
#include "app/SplashScreen.h"
#include "app/StartupPlan.h"
#include "core/AppConstants.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/RequestPrompts.h"
#include "core/ui/RestorePrompts.h"
#include "core/ui/SystemActions.h"
#include "engine/BackupEngine.h"
#include "gui/Bitmaps.h"
#include "gui/dialogs/BackupChoiceDialogs.h"
#include "gui/dialogs/RequestDialogs.h"
#include "gui/dialogs/RestoreQuestions.h"
#include "platform/CommandListener.h"
#include "platform/Folders.h"
#include "platform/LinuxSystemActions.h"

// What the program installs for its whole run (the main window installs its
// own messages, job editor and window factory). Made once and never
// destroyed: a worker thread still running while the process ends may
// reach the system actions or a dialog's answer after the main loop ended.
struct QuorvelApp::Services {
    LinuxSystemActions systemActions;
    BackupChoiceDialogs backupPicker;
    RestoreQuestions restorePrompts;
    RequestDialogs requestPrompts;

    Installed<SystemActions> systemActionsInstalled{systemActions};
    Installed<BackupPicker> backupPickerInstalled{backupPicker};
    Installed<RestorePrompts> restorePromptsInstalled{restorePrompts};
    Installed<RequestPrompts> requestPromptsInstalled{requestPrompts};

    static void InstallOnce()
    {
        static Services* const services = new Services;
        (void)services;
    }
};

namespace {

// Settings read as they are stored; an absent key reads as 0 or false.
int StoredInt(const char* key)
{
    int32_t value = 0;
    Manager::Instance()->GetConfigManager()->GetInt(key, value);
    return value;
}

bool StoredBool(const char* key)
{
    bool value = false;
    Manager::Instance()->GetConfigManager()->GetBool(key, value);
    return value;
}

// When the start-up marker is in the current folder, the settings go back
// to their defaults and the marker is removed. True when it was there.
bool TakeStartupMarker()
{
    if (!wxFileExists(AppConstants::LaunchMarkerFileName))
        return false;
    Manager::Instance()->GetConfigManager()->LoadDefaults();
    wxLogNull quiet;
    wxRemoveFile(AppConstants::LaunchMarkerFileName);
    return true;
}

wxArrayString ArgumentsAfterProgramName(const wxArrayString& all)
{
    wxArrayString arguments;
    for (size_t i = 1; i < all.size(); ++i)
        arguments.push_back(all[i]);
    return arguments;
}

// A path of the command line, which is relative to the folder the program
// was started in; empty stays empty.
wxString AbsolutePath(const wxString& path)
{
    if (path.empty())
        return path;
    wxFileName name(path);
    name.MakeAbsolute();
    return name.GetFullPath();
}

// A request to end the program (the session ending, an interrupt) is a
// close request to the main window, which saves the settings on the way and
// refuses while backups run.
void CloseMainWindowOnSignal(int)
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* frame = dynamic_cast<QuorvelFrame*>(window))
            frame->Close();
    }
    // The signal's handler runs outside the event handling, which would not
    // otherwise go on to delete the closed window.
    wxWakeUpIdle();
}

}  // namespace

QuorvelApp::QuorvelApp() = default;

QuorvelApp::~QuorvelApp() = default;

bool QuorvelApp::OnInit()
{
    // The pictures are PNG files, read from the first message box on.
    wxInitAllImageHandlers();
    CheckSingleInstance();

    Manager* registry = Manager::Instance();
    registry->AddApp(this);
    SettingsFileParser::LoadSettings();
    SetAppName(AppConstants::AppName);
    const bool markerExisted = TakeStartupMarker();

    Services::InstallOnce();

    m_mainFrame = new QuorvelFrame();
    // From here on an end requested by the system goes through the main
    // window; before, there is nothing to save.
    SetSignalHandler(SIGTERM, &CloseMainWindowOnSignal);
    SetSignalHandler(SIGINT, &CloseMainWindowOnSignal);
    const wxIconBundle icons = LoadMainIcon();
    if (!icons.IsEmpty())
        m_mainFrame->SetIcons(icons);
    if (markerExisted)
        m_mainFrame->Show();

    // Holding the single-instance lock, no other run of the program can be
    // listening: a socket left in its place is from a run that crashed.
    platform::Server::Instance(m_singleInstanceChecker != nullptr);
    RestoreWindowGeometry();
    const StartupCommand command = ParseStartupCommandLine(ArgumentsAfterProgramName(argv.GetArguments()));
    SettingsFileParser::LoadJobs();

    BackupEngine* engine = registry->GetBackupEngine();
    if (command.switchText == kCreateBackupJobSwitch)
        engine->CreateJobForPath(AbsolutePath(command.parameter));

    const StartupPlan plan =
        PlanStartup(markerExisted, StoredBool("ShowSplashScreen"), command.switchText, wxTaskBarIcon::IsAvailable());
    if (plan.hideAfterLoading)
        m_mainFrame->Hide();
    if (plan.useSplashScreen) {
        (new SplashScreen(m_mainFrame))->Start();
    } else {
        BackupEngine::LoadBackupCatalogue();
        if (plan.showAfterLoading)
            m_mainFrame->Show();
    }
    if (command.switchText == kViewSnapshotsSwitch)
        engine->ShowSnapshots(AbsolutePath(command.parameter));
    return true;
}

int QuorvelApp::OnExit()
{
    delete m_singleInstanceChecker;
    m_singleInstanceChecker = nullptr;
    wxApp::OnExit();
    return 0;
}

void QuorvelApp::CheckSingleInstance()
{
    // The lock lives in the program's private runtime folder, never in the
    // home folder (the toolkit's choice without one): without that folder
    // the check is skipped, as when the lock cannot be made.
    const wxString lockFolder = platform::RuntimeFolder();
    if (lockFolder.empty())
        return;
    m_singleInstanceChecker = new wxSingleInstanceChecker;
    bool anotherRuns = false;
    {
        // Nothing is said when the lock cannot be made, nor about the lock
        // left by an instance that was killed.
        wxLogNull quiet;
        if (!m_singleInstanceChecker->Create(GetAppName() + "-" + wxGetUserId(), lockFolder)) {
            delete m_singleInstanceChecker;
            m_singleInstanceChecker = nullptr;
            return;
        }
        anotherRuns = m_singleInstanceChecker->IsAnotherRunning();
    }
    if (!anotherRuns)
        return;

    wxMessageDialog message(nullptr, "Another instance of Quorvel is already running.",
                            "Error: Quorvel cannot proceed...", wxOK | wxICON_WARNING);
    const wxIconBundle icons = LoadMainIcon();
    if (!icons.IsEmpty())
        message.SetIcons(icons);
    message.ShowModal();
    delete m_singleInstanceChecker;
    m_singleInstanceChecker = nullptr;
    std::exit(0);
}

void QuorvelApp::RestoreWindowGeometry()
{
    const wxRect desktop = wxDisplay().GetGeometry();
    const WindowGeometry geometry = ClampRestoredGeometry(
        {StoredInt("WindowPosX"), StoredInt("WindowPosY"), StoredInt("WindowSizeX"), StoredInt("WindowSizeY")},
        desktop.GetWidth(), desktop.GetHeight());
    m_mainFrame->SetSize(wxSize(geometry.width, geometry.height));
    m_mainFrame->Move(geometry.x, geometry.y);
}
