/*
 * Routes a timer's backup start either to an installed launcher or to a launcher made for the call
 * that maps the type to one of the engine's three create calls. Any other type falls to the
 * default and starts nothing.
 */
#include "core/ui/BackupLauncher.h"

#include "core/Manager.h"
#include "engine/BackupEngine.h"

void BackupLauncher::StartBackupWithCurrent(const Job& job, BackupType type)
{
    if (BackupLauncher* launcher = Installed<BackupLauncher>::Current()) {
        launcher->StartBackup(job, type);
        return;
    }
    // It holds no state, so one made for each call does.
    EngineBackupLauncher engineLauncher;
    engineLauncher.StartBackup(job, type);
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
    default:
        break;
    }
}
