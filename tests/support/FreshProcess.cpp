#include "support/FreshProcess.h"

#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#ifdef QUORVEL_TEST_GUI
#include <wx/toplevel.h>

#include "support/DisplayFocus.h"
#endif

#include <gtest/gtest.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/BackupPicker.h"
#include "core/ui/Clock.h"
#include "core/ui/Installed.h"
#include "core/ui/JobEditor.h"
#include "core/ui/MainWindowAttention.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/OperationCanceller.h"
#include "core/ui/RequestPrompts.h"
#include "core/ui/RestoreLauncher.h"
#include "core/ui/RestorePrompts.h"
#include "core/ui/SystemActions.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/UserMessages.h"
#include "core/ui/UserQuestions.h"
#include "core/ui/WindowFactory.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/EventLoop.h"

extern char** environ;

namespace quorvel::test {

namespace {

struct StartingPoint {
    std::vector<std::string> environment;
    std::string folder;
};

StartingPoint& Remembered()
{
    static StartingPoint point;
    return point;
}

// The services of earlier tests, never deleted (a worker thread of an
// earlier test may still use one) but kept in reach to the end, also of
// the leak check that follows the static destructors.
std::vector<const void*>& Forgotten()
{
    static auto* const services = new std::vector<const void*>;
    return *services;
}

void RestoreEnvironment()
{
    ::clearenv();
    for (const std::string& entry : Remembered().environment) {
        const size_t equals = entry.find('=');
        ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

#ifdef QUORVEL_TEST_GUI
void DestroyOpenWindows()
{
    const std::vector<wxWindow*> open(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
    for (wxWindow* window : open)
        window->Destroy();
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}
#endif

void ForgetServices()
{
    Manager* registry = Manager::Instance();
    // What an earlier test listed keeps no timer running into this one.
    JobManager* jobs = registry->GetJobManager();
    jobs->ForEachListedJob([](Job& job) { job.StopTimer(); });
    for (const void* service : std::initializer_list<const void*>{
             registry->GetBackupEngine(), registry->GetConfigManager(), jobs, registry->GetLogger()})
        Forgotten().push_back(service);
    // The windows it still owns go with it.
    delete registry->ForgetServices();
}

// An installation nothing can take away any more: its handle went without
// uninstalling (a window or fake that was never destroyed). It would reach
// this test in place of the test's own, or of none.
template <class... Interfaces>
void ExpectNothingInstalled()
{
    const bool left[] = {Installed<Interfaces>::Current() != nullptr...};
    const char* const names[] = {typeid(Interfaces).name()...};
    for (size_t i = 0; i < sizeof...(Interfaces); ++i)
        EXPECT_FALSE(left[i]) << "an earlier test left an implementation of " << names[i] << " installed";
}

}  // namespace

void RememberStartingPoint()
{
    StartingPoint& point = Remembered();
    point.environment.clear();
    for (char** entry = environ; *entry; ++entry)
        point.environment.emplace_back(*entry);
    char* folder = ::getcwd(nullptr, 0);
    point.folder = folder ? folder : "/";
    std::free(folder);
}

void StartAsANewProcess()
{
#ifdef QUORVEL_TEST_GUI
    DestroyOpenWindows();
#endif
    DrainEventLoop();
#ifdef QUORVEL_TEST_GUI
    ForgetTheUsersLastAction();
#endif
    ExpectNothingInstalled<BackupLauncher, BackupPicker, Clock, JobEditor, MainWindowAttention, MainWindowView,
                           OperationCanceller, RequestPrompts, RestoreLauncher, RestorePrompts, SystemActions,
                           TrayIconView, UserMessages, UserQuestions, WindowFactory>();
    ForgetServices();
    RestoreEnvironment();
    if (::chdir(Remembered().folder.c_str()) != 0)
        ::chdir("/");
}

}  // namespace quorvel::test
