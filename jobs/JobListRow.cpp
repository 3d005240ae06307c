/*
 * Builds a job's row texts for the job list and the key its next-backup column sorts by, each
 * worked out at the time the caller passes.
 */
#include "jobs/JobListRow.h"

#include "engine/BackupEngine.h"
#include "jobs/Job.h"

JobRowTexts JobRowCells(const Job& job, const wxDateTime& now)
{
    return {job.GetTitle(),
            job.GetDescription(),
            job.GetNextBackupText(now),
            job.GetSource(),
            BackupEngine::GetBackupTypeName(job.GetNextBackupType(now)),
            job.GetActiveScheduleTitle(),
            Job::StatusToString(job.GetStatus())};
}

SortValue NextBackupSortValue(const Job& job, const wxDateTime& now)
{
    return SortValue::Of(job.GetNextBackupTime(now));
}
