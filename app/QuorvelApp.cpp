#include "app/QuorvelApp.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

#include "app/CommandLine.h"
#include "app/EndRequest.h"
#include "app/QuorvelFrame.h"
#include "app/SplashScreen.h"
#include "app/StartupPlan.h"
#include "core/AppConstants.h"
#include "core/ChosenFolders.h"
#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/RequestPrompts.h"
#include "core/ui/RestorePrompts.h"
#include "core/ui/SettingsModel.h"
#include "core/ui/SystemActions.h"
#include "engine/BackupEngine.h"
#include "engine/CutOffOperations.h"
#include "engine/WorkRoot.h"
#include "gui/Bitmaps.h"
#include "gui/dialogs/BackupChoiceDialogs.h"
#include "gui/dialogs/RequestDialogs.h"
#include "gui/ModalDialogActivation.h"
#include "gui/WholeMessagesLog.h"
#include "gui/dialogs/RestoreQuestions.h"
#include "platform/CommandListener.h"
#include "platform/CommandListenerClient.h"
#include "platform/LinuxSystemActions.h"
#include "platform/ProgramFolder.h"
#include "platform/ExactFileNames.h"

// What the program installs for its whole run (the main window installs its
// own messages, job editor and window factory). Made once and never
// destroyed: a worker thread still running while the process ends may
// reach the system actions or a dialog's answer after the main loop ended.
struct QuorvelApp::Services {
    LinuxSystemActions systemActions;
    BackupChoiceDialogs backupPicker;
    RestoreQuestions restorePrompts;
    RequestDialogs requestPrompts;
    ModalDialogActivation dialogActivation;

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

// When the start-up marker lies beside the program's executable, where
// only its installation could put it (never in the folder the program was
// started in, which anyone may write), the settings go back to their
// defaults and the marker is removed. True when it was there.
bool TakeStartupMarker()
{
    const wxString folder = platform::ProgramFolder();
    const wxString marker = folder + AppConstants::LaunchMarkerFileName;
    if (folder.empty() || !wxFileExists(marker))
        return false;
    Manager::Instance()->GetConfigManager()->LoadDefaults();
    wxLogNull quiet;
    wxRemoveFile(marker);
    return true;
}

enum class HandOver { Delivered, TookOver, Failed };

// A second start with a request hands it to the running program, waiting
// until that program listens. Should that program end meanwhile, this start
// takes the lock and carries the request out itself.
HandOver HandOverRequest(const StartupCommand& command, platform::InstanceLock& lock)
{
    const std::string message =
        platform::BuildCommandMessage(command.switchText.utf8_string(), platform::BytesOfName(command.parameter));
    if (message.empty())
        return HandOver::Failed;
    const wxString socketPath = platform::CommandListenerSocketPath();
    const auto deadline = std::chrono::steady_clock::now() + platform::kListenerStartLimit;
    for (;;) {
        wxString why;
        const platform::Delivery delivery = platform::SendCommandMessage(socketPath, message, &why);
        if (delivery == platform::Delivery::Sent)
            return HandOver::Delivered;
        if (delivery != platform::Delivery::NoListener) {
            std::fprintf(stderr, "quorvel: the request could not be handed over: %s\n",
                         static_cast<const char*>(why.utf8_str()));
            return HandOver::Failed;
        }
        if (lock.Take(InstanceLockFile()) == platform::InstanceLock::State::Held)
            return HandOver::TookOver;
        if (std::chrono::steady_clock::now() >= deadline)
            return HandOver::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// What start-up finds wrong and the program runs on with.
void TellAtStart(const wxString& text)
{
    Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text);
}

// After the program was moved (an upgrade into another folder), what its
// ticked Settings boxes put in place still names the old place: it is
// rewritten for this copy, and only what could not be is told.
void RenewEntriesOfMovedProgram()
{
    for (const wxString& failure :
         SettingsModel::RenewMovedEntries(*Manager::Instance()->GetConfigManager(), ProgramSettingsEffects()))
        TellAtStart(failure);
}

// The operations of an earlier run that never ended (the program killed,
// the machine off) are told and marked Failed, once the jobs are loaded.
// Only by the one running copy of the program: while another may run, its
// operations would be taken for cut off.
void ReportOperationsCutOffAtStart(bool onlyRunningCopy)
{
    if (onlyRunningCopy)
        ReportCutOffOperations();
}

void EndOnSignal(int)
{
    wxGetApp().RequestEnd();
    // The signal's handler runs outside the event handling, which would not
    // otherwise go on to delete the closed window.
    wxWakeUpIdle();
}

}  // namespace

QuorvelApp::QuorvelApp() : m_endRequest([this] { EndLeavingBehind(); }) {}

QuorvelApp::~QuorvelApp() = default;

bool QuorvelApp::OnInit()
{
    // After the toolkit chose its own conversion of file names.
    platform::InstallExactFileNames();
    // The pictures are PNG files, read from the first message box on.
    wxInitAllImageHandlers();
    CheckSingleInstance();

    Manager* registry = Manager::Instance();
    registry->AddApp(this);
    // Requests are taken from now on: they wait in the engine's queues until
    // the main window serves them, and clients wait for the listener only so
    // long, however long the window takes to build. Holding the
    // single-instance lock, no other run of the program can be listening: a
    // socket left in its place is from a run that crashed.
    registry->GetBackupEngine();
    platform::Server::Instance(m_instanceLock.IsHeld());
    SettingsFileParser::LoadSettings();
    SetAppName(AppConstants::AppName);
    const bool markerExisted = TakeStartupMarker();

    Services::InstallOnce();
    delete wxLog::SetActiveTarget(new WholeMessagesLog);

    m_mainFrame = new QuorvelFrame();
    // From here on an end requested by the system goes through the main
    // window; before, there is nothing to save.
    m_endRequest.Register();
    // The terminal closed (SIGHUP) ends the program as the session's end.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        SetSignalHandler(signal, &EndOnSignal);
    const wxIconBundle icons = LoadMainIcon();
    if (!icons.IsEmpty())
        m_mainFrame->SetIcons(icons);
    if (markerExisted)
        m_mainFrame->Show();

    // Why the listener started above could not, now that it can be told.
    wxString noListener;
    if (!platform::Server::Instance(m_instanceLock.IsHeld(), &noListener))
        TellAtStart("Quorvel cannot take requests from the file manager: " + noListener + ".");
    if (!m_instanceLockProblem.empty())
        TellAtStart("Quorvel cannot make sure that it runs only once: " + m_instanceLockProblem + ".");
    CheckWorkRootAtStart();
    CheckLogsFolderAtStart();
    RenewEntriesOfMovedProgram();
    RestoreWindowGeometry();
    const StartupCommand command = StartCommand(argv.GetArguments());
    SettingsFileParser::LoadJobs();
    ReportOperationsCutOffAtStart(m_instanceLock.IsHeld());

    BackupEngine* engine = registry->GetBackupEngine();
    if (command.switchText == kCreateBackupJobSwitch)
        engine->CreateJobForPath(command.parameter);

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
        engine->ShowSnapshots(command.parameter);
    return true;
}

void QuorvelApp::EndLeavingBehind()
{
    // What the main window's end saves, and what OnExit lets go of; no
    // destructor runs, as a thread left behind may still use what it would
    // destroy.
    if (QuorvelFrame* frame = QuorvelFrame::Live())
        frame->SaveWindowSettings();
    SettingsFileParser::SaveSettings();
    platform::Server::Stop();
    m_instanceLock.Release();
    std::fflush(nullptr);
    std::_Exit(0);
}

int QuorvelApp::OnExit()
{
    // Threads still counting or working on (statistics, the engine's
    // workers) no longer reach this object, which goes once this returns.
    EndHandOffToGuiThread();
    // The socket goes before the lock, so that the next instance never
    // finds this one's socket in its place.
    platform::Server::Stop();
    m_instanceLock.Release();
    m_endRequest.Unregister();
    wxApp::OnExit();
    return 0;
}

void QuorvelApp::CheckSingleInstance()
{
    switch (m_instanceLock.Take(InstanceLockFile(), &m_instanceLockProblem)) {
    case platform::InstanceLock::State::Held:
        return;
    case platform::InstanceLock::State::Unavailable:
        // Said once the main window is there; the program runs on.
        return;
    case platform::InstanceLock::State::HeldByAnother:
        break;
    }
    const StartupCommand command = StartCommand(argv.GetArguments());
    if (IsRequest(command)) {
        switch (HandOverRequest(command, m_instanceLock)) {
        case HandOver::Delivered:
            std::exit(0);
        case HandOver::TookOver:
            return;
        case HandOver::Failed:
            break;
        }
    }

    wxMessageDialog message(nullptr, "Another instance of Quorvel is already running.",
                            "Error: Quorvel cannot proceed...", wxOK | wxICON_WARNING);
    const wxIconBundle icons = LoadMainIcon();
    if (!icons.IsEmpty())
        message.SetIcons(icons);
    message.ShowModal();
    std::exit(0);
}

void QuorvelApp::RestoreWindowGeometry()
{
    const wxRect desktop = wxDisplay().GetGeometry();
    const WindowGeometry geometry = ClampRestoredGeometry(
        {StoredInt("WindowPosX"), StoredInt("WindowPosY"), StoredInt("WindowSizeX"), StoredInt("WindowSizeY")},
        desktop.GetWidth(), desktop.GetHeight());
    m_mainFrame->SetSize(wxSize(geometry.width, geometry.height));
    m_mainFrame->PlaceAt(wxPoint(geometry.x, geometry.y));
}
