#include "support/FreshProcess.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/app.h>
#ifdef QUORVEL_TEST_GUI
#include <wx/toplevel.h>
#endif

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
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
// earlier test may still use one) but kept in reach.
std::vector<const void*>& Forgotten()
{
    static std::vector<const void*> services;
    return services;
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
    ForgetServices();
    RestoreEnvironment();
    if (::chdir(Remembered().folder.c_str()) != 0)
        ::chdir("/");
}

}  // namespace quorvel::test
