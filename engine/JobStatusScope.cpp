#include "engine/JobStatusScope.h"

#include "jobs/JobManager.h"

void JobStatusScope::MarkRunning()
{
    JobManager::Instance()->SetJobStatus(job, JobStatusRunning);
}

void JobStatusScope::RestoreStatus()
{
    JobManager* jobs = JobManager::Instance();
    // FindJob gives the copy itself when the job is no longer listed; then
    // SetJobStatus finds nothing to change either.
    const Job listed = jobs->FindJob(job);
    jobs->SetJobStatus(job, listed.IsDisabled() ? JobStatusDisabled : JobStatusScheduled);
}
