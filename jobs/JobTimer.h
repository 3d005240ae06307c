#pragma once

// The timer of a job's schedule: when it fires, the job's due backup starts
// and the timer arms itself for the next one. Every copy of a job refers to
// the same timer (Job::GetTimer). Timers are created, armed, fired and
// stopped on the GUI thread only.
//
// A firing is checked against the wall clock (core/ui/Clock.h): the toolkit's timers
// count on a monotonic clock, which need not agree with the time of day the
// schedule is computed in, so a timer that fires before its backup is due
// arms itself for the rest of the wait instead of starting it.

#include <memory>

#include <wx/datetime.h>
#include <wx/timer.h>

#include "jobs/Job.h"
#include "jobs/JobEnums.h"

class JobTimer : public wxTimer {
public:
    explicit JobTimer(const Job& job);
    ~JobTimer() override;
    JobTimer(const JobTimer&) = delete;
    JobTimer& operator=(const JobTimer&) = delete;

    // A timer to be shared by the copies of a job. Whichever copy lets go of
    // it last, on whatever thread, the timer is deleted on the GUI thread.
    static std::shared_ptr<JobTimer> Create(const Job& job);

    // Arms the timer to fire after `milliseconds` (wxTimer's meaning; -1
    // keeps the last interval). The backup is due that long after the whole
    // second of the moment of arming, as the schedule counts.
    bool Start(int milliseconds = -1, bool oneShot = wxTIMER_CONTINUOUS) override;
    // Stop, IsRunning and GetInterval are wxTimer's.

    // Stops the timer; when the due time has come, starts the kind of
    // backup chosen at arming for the job as the job collection lists it,
    // shows the job's next backup in its row and arms for that backup. A job
    // without an enabled schedule starts nothing and leaves the timer
    // stopped.
    void Notify() override;

    // The copy of the job that the timer backs up.
    const Job& GetJob() const { return job; }
    void SetJob(const Job& copy) { job = copy; }
    // The kind of backup to start when the timer fires.
    BackupType GetBackupType() const { return backupType; }
    void SetBackupType(BackupType type) { backupType = type; }
    // When the backup of the last arming is due; invalid before the first.
    wxDateTime GetDueTime() const { return dueTime; }
    // The wait asked for at the last arming (the underlying timer may wait
    // in shorter steps, see Arm).
    int GetInterval() const { return requestedInterval; }

private:
    // Waits `milliseconds` in steps of at most 30 minutes.
    bool Arm(int milliseconds, bool oneShot);
    void ArmForRestOfWait(const wxDateTime& now);
    void StartDueBackup(const Job& listed) const;
    void ArmForNextBackup(const Job& listed, const wxDateTime& now);

    Job job;
    BackupType backupType = BackupTypeNone;
    wxDateTime dueTime;
    int requestedInterval = 0;
};
