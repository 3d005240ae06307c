/*
 * Each static entry point sends a request to the installed launcher when there is one, and
 * otherwise to an EngineRestoreLauncher made for that call alone. The engine launcher fetches the
 * manager's backup engine on every call and turns the backup type into one of four engine restore
 * requests.
 */
#include "core/ui/RestoreLauncher.h"

#include "core/Manager.h"
#include "engine/BackupEngine.h"

void RestoreLauncher::RestoreBackupWithCurrent(const Job& job, BackupType type)
{
    if (RestoreLauncher* launcher = Installed<RestoreLauncher>::Current()) {
        launcher->RestoreBackup(job, type);
        return;
    }
    // A local launcher is enough because EngineRestoreLauncher has no fields, so nothing is lost
    // when it goes out of scope.
    EngineRestoreLauncher engineLauncher;
    engineLauncher.RestoreBackup(job, type);
}

void RestoreLauncher::ShowSnapshotsWithCurrent(const wxString& filePath)
{
    if (RestoreLauncher* launcher = Installed<RestoreLauncher>::Current()) {
        launcher->ShowSnapshots(filePath);
        return;
    }
    EngineRestoreLauncher engineLauncher;
    engineLauncher.ShowSnapshots(filePath);
}

void EngineRestoreLauncher::RestoreBackup(const Job& job, BackupType type)
{
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    // The engine's requests work on a copy of their own.
    Job copy = job;
    // A BackupType value outside these four cases matches no case and starts nothing.
    switch (type) {
    case BackupTypeFull:
        engine->RestoreFullBackup(copy);
        break;
    case BackupTypeDifferential:
        engine->RestoreDifferentialBackup(copy);
        break;
    case BackupTypeIncremental:
        engine->RestoreIncrementalBackup(copy);
        break;
    case BackupTypeNone:
        engine->RestoreMostRecentBackup(copy);
        break;
    }
}

void EngineRestoreLauncher::ShowSnapshots(const wxString& filePath)
{
    Manager::Instance()->GetBackupEngine()->ShowSnapshots(filePath);
}
