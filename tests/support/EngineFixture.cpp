/*
 * Gives each engine test fresh default settings, a fresh InterfaceManager, and a fake window
 * factory and tray icon installed around it. TearDown undoes this in reverse order after draining
 * the event loop, so queued hand-offs run while the InterfaceManager still exists. The helpers
 * make jobs with their folders, find the fake log window opened for a job by its title, copy the
 * logger's notifications under its mutex, and wait until the engine has no operation and no live
 * worker.
 */
#include "support/EngineFixture.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "jobs/Job.h"
#include "support/EventLoop.h"
#include "support/WaitLimits.h"

namespace quorvel::test {

void EngineFixture::SetUp()
{
    TempDirTest::SetUp();
    Manager::Instance()->GetConfigManager()->LoadDefaults();
    // The handles are kept as members so TearDown can uninstall them; StartAsANewProcess fails the
    // next test if an implementation is still installed.
    factoryInstalled = Installed<WindowFactory>(factory);
    // A new one, as in a new process (several tests may share one process).
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    trayInstalled = Installed<TrayIconView>(tray);
}

bool EngineFixture::WaitForEngineIdle(uint64_t bytesOfWork)
{
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    const auto idle = [&] { return engine->GetActiveOperationCount() == 0 && !engine->IsAnyWorkerAlive(); };
    // The comma expression drains only when the condition held and keeps the result true; on a
    // timeout nothing is drained and false comes back.
    return RunEventLoopUntil(idle, WorkWaitLimit(bytesOfWork)) && (DrainEventLoop(), true);
}

void EngineFixture::TearDown()
{
    DrainEventLoop();
    // The fixture owns the InterfaceManager added in SetUp, so it deletes the one handed back.
    delete Manager::Instance()->RemoveInterfaceManager();
    // Uninstalled in the reverse order of SetUp.
    trayInstalled.Uninstall();
    factoryInstalled.Uninstall();
    TempDirTest::TearDown();
}

Job EngineFixture::MakeJob(const wxString& title) const
{
    Job job;
    job.SetTitle(title);
    job.SetDescription("A test job");
    job.SetSource(PathOf("source-" + title));
    job.SetDestination(PathOf("destination"));
    job.SetCompressionLevel(5);
    job.SetDataType(JobDataOther);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    // wxPATH_MKDIR_FULL also makes missing parent folders.
    wxFileName::Mkdir(PathOf("source-" + title), 0700, wxPATH_MKDIR_FULL);
    // A backup makes only the folders below its destination.
    wxFileName::Mkdir(PathOf("destination"), 0700, wxPATH_MKDIR_FULL);
    return job;
}

FakeLogWindow* EngineFixture::LogWindowOf(const Job& job) const
{
    for (const auto& window : factory.made) {
        // The windows are searched in the order they were made, so the first matching one is
        // returned. A job titled "A" does not match a window titled "A B: …".
        if (window->Title().StartsWith(job.GetTitle() + ": "))
            return window.get();
    }
    return nullptr;
}

std::vector<wxString> EngineFixture::Notifications() const
{
    Logger* logger = Manager::Instance()->GetLogger();
    // The mutex is held only while copying, so the caller reads the copy without holding it.
    std::lock_guard<std::mutex> lock(logger->GetNotificationsMutex());
    return {logger->GetNotifications().begin(), logger->GetNotifications().end()};
}

size_t EngineFixture::TimesTold(const wxString& text) const
{
    const std::vector<wxString> notifications = Notifications();
    const size_t noted = std::count(notifications.begin(), notifications.end(), text);
    // FakeTrayIcon records a balloon as its title, "|" and its text. A count that differs fails
    // the test, but the number of notifications is still returned.
    const size_t balloons = std::count(tray.balloons.begin(), tray.balloons.end(), "Quorvel notification...|" + text);
    EXPECT_EQ(noted, balloons) << text;
    return noted;
}

}  // namespace quorvel::test
