#pragma once

// Runs the backup, restore and snapshot operations on worker threads and
// keeps the list of those that are running.
class BackupEngine {
public:
    BackupEngine() = default;
    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    static BackupEngine* instance;
};
