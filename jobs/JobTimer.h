#pragma once

// The timer of a job's schedule: when it fires, the job's due backup starts
// and the timer arms itself for the next one. Every copy of a job refers to
// the same timer (Job::GetTimer).
//
// For now this is only the seam that Job::StartTimer, Job::RestartTimer and
// Job::StopTimer call: it records how it was armed and never fires. The
// timer that fires on the GUI thread and starts the backups replaces this
// body later; its operations keep the names and meaning of wxTimer's.

#include "jobs/Job.h"
#include "jobs/JobEnums.h"

class JobTimer {
public:
    explicit JobTimer(const Job& job);
    JobTimer(const JobTimer&) = delete;
    JobTimer& operator=(const JobTimer&) = delete;

    // Arms the timer to fire every `milliseconds` (continuous, as wxTimer).
    // Does not fire yet.
    bool Start(int milliseconds);
    void Stop();
    bool IsRunning() const { return running; }
    // The interval of the last Start.
    int GetInterval() const { return interval; }

    // The copy of the job that the timer backs up.
    const Job& GetJob() const { return job; }
    void SetJob(const Job& copy) { job = copy; }
    // The kind of backup to start when the timer fires.
    BackupType GetBackupType() const { return backupType; }
    void SetBackupType(BackupType type) { backupType = type; }

private:
    Job job;
    BackupType backupType = BackupTypeNone;
    int interval = 0;
    bool running = false;
};
