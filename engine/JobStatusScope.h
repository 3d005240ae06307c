#pragma once

#include "jobs/Job.h"

// Shows a job as Running while its operation exists and gives it its resting
// status when the operation finishes: Disabled when the job has no enabled
// schedule, otherwise Scheduled. The destructor changes no status.
class JobStatusScope {
public:
    // Keeps a copy of the operation's job.
    void SetJob(const Job& copy) { job = copy; }
    // Every listed job equal to the copy becomes Running.
    void MarkRunning();
    // Every listed job equal to the copy becomes Disabled or Scheduled,
    // judged by the listed job's schedules as they are now (they may have
    // been changed while the operation ran), or by the copy's when the job
    // is no longer listed. Any thread.
    void RestoreStatus();

private:
    Job job;
};
