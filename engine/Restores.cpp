// Restore requests: turning the user's restore commands into running
// restore operations.

#include "engine/BackupEngine.h"
#include "jobs/JobEnums.h"

void BackupEngine::RestoreFullBackupFile(Job& job, const wxString& archive)
{
    StartRestore(job, BackupTypeFull, archive);
}

void BackupEngine::StartRestore(Job& job, int backupType, const wxString& archive)
{
    if (backupType != BackupTypeFull)
        return;  // The differential and incremental restores arrive with their workers.
    BackupOperation record(GetBackupTypeName(backupType), job, false);
    AddOperation(record);
    boost::thread* worker = StartWorkerThread(record.GetId(), job, &BackupEngine::RestoreFullBackupImpl,
                                              record.GetId().Clone(), job, archive.Clone());
    SetOperationThread(record, worker);
}
