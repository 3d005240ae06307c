#pragma once

// How a job timer starts a backup. The program uses the engine's backup
// starts; a test installs a launcher of its own to see what would start.
// Used on the GUI thread only.

#include "jobs/JobEnums.h"

class Job;

class BackupLauncher {
public:
    virtual ~BackupLauncher() = default;

    // Starts a backup of `type` (Full, Differential or Incremental) of the
    // job; any other type starts nothing.
    virtual void StartBackup(const Job& job, BackupType type) = 0;

    // The installed launcher, or the engine's when none is installed.
    static BackupLauncher& Current();

    // Makes `launcher` (not owned; nullptr for the engine's) the launcher of
    // the process and returns the one installed before.
    static BackupLauncher* Install(BackupLauncher* launcher);
};

// Hands each start to BackupEngine::CreateFullBackup,
// CreateDifferentialBackup or CreateIncrementalBackup.
class EngineBackupLauncher : public BackupLauncher {
public:
    void StartBackup(const Job& job, BackupType type) override;
};

// Installs a launcher for the lifetime of the scope, then puts the previous
// one back.
class ScopedBackupLauncher {
public:
    explicit ScopedBackupLauncher(BackupLauncher& launcher) : previous(BackupLauncher::Install(&launcher)) {}
    ~ScopedBackupLauncher() { BackupLauncher::Install(previous); }
    ScopedBackupLauncher(const ScopedBackupLauncher&) = delete;
    ScopedBackupLauncher& operator=(const ScopedBackupLauncher&) = delete;

private:
    BackupLauncher* previous;
};
