#include "engine/BackupEngine.h"

#include "jobs/JobEnums.h"

BackupEngine* BackupEngine::instance = nullptr;

wxString BackupEngine::GetBackupTypeName(int type)
{
    return BackupTypeName(type);
}

wxString BackupEngine::GetBackupTypeShortName(int type)
{
    return BackupTypeShortName(type);
}

void BackupEngine::CreateFullBackup(const Job&) {}

void BackupEngine::CreateDifferentialBackup(const Job&) {}

void BackupEngine::CreateIncrementalBackup(const Job&) {}

void BackupEngine::CancelOperation(LogWindow*) {}
