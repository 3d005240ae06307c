#pragma once

#include <wx/string.h>

class Job;
class LogWindow;

// Runs the backup, restore and snapshot operations on worker threads and
// keeps the list of those that are running.
class BackupEngine {
public:
    BackupEngine() = default;
    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    static BackupEngine* instance;

    // "Full Backup", "Differential Backup", "Incremental Backup", "Disabled".
    static wxString GetBackupTypeName(int type);
    // "Full", "Differential", "Incremental".
    static wxString GetBackupTypeShortName(int type);

    // Backup starts; each works on its own copy of the job. The operations
    // themselves arrive with the engine's backups.
    void CreateFullBackup(const Job& job);
    void CreateDifferentialBackup(const Job& job);
    void CreateIncrementalBackup(const Job& job);

    // Cancels the operation shown in `window`.
    void CancelOperation(LogWindow* window);
};
