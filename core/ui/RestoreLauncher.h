#pragma once

// How the main window's restore commands start a restore: a backup of one
// kind that the user picks, the most recent backup, or one file as it stood
// at a backup. The program uses the engine's restore requests; a test
// installs a launcher of its own with Installed<RestoreLauncher> to see
// what would start.
//
// Threads: GUI thread only (the requests show modal pickers).

#include <wx/string.h>

#include "core/ui/Installed.h"
#include "jobs/JobEnums.h"

class Job;

class RestoreLauncher {
public:
    // Lets the user pick a backup of `type` (Full, Differential or
    // Incremental) of the job and restores it; BackupTypeNone restores the
    // job's most recent backup, whatever its kind.
    virtual void RestoreBackup(const Job& job, BackupType type) = 0;
    // Lets the user pick a backup that holds the file at `filePath` and
    // restores the file as it stood then.
    virtual void ShowSnapshots(const wxString& filePath) = 0;

    // Through the installed launcher, or through the engine's
    // (EngineRestoreLauncher) when none is installed.
    static void RestoreBackupWithCurrent(const Job& job, BackupType type);
    static void ShowSnapshotsWithCurrent(const wxString& filePath);

protected:
    ~RestoreLauncher() = default;
};

// Hands each request to BackupEngine::RestoreFullBackup,
// RestoreDifferentialBackup, RestoreIncrementalBackup,
// RestoreMostRecentBackup or ShowSnapshots.
class EngineRestoreLauncher final : public RestoreLauncher {
public:
    void RestoreBackup(const Job& job, BackupType type) override;
    void ShowSnapshots(const wxString& filePath) override;
};
