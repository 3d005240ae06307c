#pragma once

// How a job timer starts a backup. The program uses the engine's backup
// starts; a test installs a launcher of its own with
// Installed<BackupLauncher> to see what would start.
//
// Threads: GUI thread only.

#include "core/ui/Installed.h"
#include "jobs/JobEnums.h"

class Job;

class BackupLauncher {
public:
    // Starts a backup of `type` (Full, Differential or Incremental) of the
    // job; any other type starts nothing.
    virtual void StartBackup(const Job& job, BackupType type) = 0;

    // Starts it through the installed launcher, or through the engine's
    // (EngineBackupLauncher) when none is installed.
    static void StartBackupWithCurrent(const Job& job, BackupType type);

protected:
    ~BackupLauncher() = default;
};

// Hands each start to BackupEngine::CreateFullBackup,
// CreateDifferentialBackup or CreateIncrementalBackup.
class EngineBackupLauncher final : public BackupLauncher {
public:
    void StartBackup(const Job& job, BackupType type) override;
};
