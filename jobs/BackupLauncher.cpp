/*
 * Keeps the process-wide launcher pointer in an atomic local to a function, and falls back to a
 * static engine launcher. The engine launcher maps each backup type to the engine's matching
 * create call.
 */
#include "jobs/BackupLauncher.h"

#include <atomic>

#include "core/Manager.h"
#include "engine/BackupEngine.h"

namespace {

// The static is created on first use, so Install and Current work however static initialisation is
// ordered.
std::atomic<BackupLauncher*>& Installed()
{
    static std::atomic<BackupLauncher*> installed{nullptr};
    return installed;
}

}  // namespace

BackupLauncher& BackupLauncher::Current()
{
    // The fallback is built on the first call and lives until the program exits.
    static EngineBackupLauncher engineLauncher;
    BackupLauncher* launcher = Installed().load();
    return launcher ? *launcher : engineLauncher;
}

BackupLauncher* BackupLauncher::Install(BackupLauncher* launcher)
{
    return Installed().exchange(launcher);
}

void EngineBackupLauncher::StartBackup(const Job& job, BackupType type)
{
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    switch (type) {
    case BackupTypeFull:
        engine->CreateFullBackup(job);
        break;
    case BackupTypeDifferential:
        engine->CreateDifferentialBackup(job);
        break;
    case BackupTypeIncremental:
        engine->CreateIncrementalBackup(job);
        break;
    // Any other type returns without starting anything.
    default:
        break;
    }
}
