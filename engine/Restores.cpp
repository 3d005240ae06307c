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
    // Any other type returns here, before an operation record is made or added.
    if (backupType != BackupTypeFull && backupType != BackupTypeDifferential && backupType != BackupTypeIncremental)
        return;
    StartRestore(BackupOperation(GetBackupTypeName(backupType), job, false), job, backupType, archive);
}

void BackupEngine::StartRestore(const BackupOperation& record, Job& job, int backupType, const wxString& archive)
{
    // The record is added before its worker starts; SetOperationThread then ties the returned
    // thread, possibly null, to that record.
    AddOperation(record);
    boost::thread* worker = nullptr;
    // Full restores take the id, job and archive; differential and incremental ones take two more
    // arguments, given here as false and empty text. The id and archive are cloned, so the thread
    // gets its own copies of the strings.
    if (backupType == BackupTypeFull)
        worker = StartWorkerThread(record.GetId(), job, &BackupEngine::RestoreFullBackupImpl, record.GetId().Clone(),
                                   job, archive.Clone());
    else
        worker = StartWorkerThread(record.GetId(), job,
                                   backupType == BackupTypeDifferential ? &BackupEngine::RestoreDifferentialBackupImpl
                                                                        : &BackupEngine::RestoreIncrementalBackupImpl,
                                   record.GetId().Clone(), job, archive.Clone(), false, wxString());
    SetOperationThread(record, worker);
}
