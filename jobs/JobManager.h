#pragma once

// Owns every backup job of the running program as one list of Job values,
// and keeps each listed job, its row in the main window's job list and its
// job file in step. One instance, reached through Manager.
//
// The job list lock (recursive) guards the list and every listed Job. While
// it is held no dialog is shown, no backup started and no file written.
// Lock order: the engine's mutex, then this lock, then the catalogue lock.

#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/Job.h"

class JobManager {
public:
    JobManager() = default;
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // The one instance, created and registered on first use.
    static JobManager* Instance();
    static JobManager* instance;

    // The job list lock, for code elsewhere that works on listed jobs, and a
    // walk over the listed jobs (in list order) under it.
    std::recursive_mutex& GetJobListLock() const { return jobListLock; }
    void ForEachListedJob(const std::function<void(Job&)>& visit);
    // Copies of the listed jobs, in list order.
    std::vector<Job> GetJobs() const;

    // Lookups: each returns a copy and changes nothing.
    Job FindJobByTitle(const wxString& title) const;
    Job FindJob(const Job& probe) const;
    int GetSelectedRow() const;
    Job GetSelectedJob() const;

    // Changes of listed jobs.
    void SetJobStatus(const Job& job, JobStatus status);
    void AddBackup(const Job& job, const wxDateTime& created, const wxString& path, const wxString& type);
    void RemoveBackup(const Job& job, const wxString& path);
    void SetBackupNote(const Job& job, const wxString& file, const wxString& note);
    void MoveSchedulePartStart(const wxString& title, const SchedulePart& part, int hour, int minute,
                               int second);

    // Adding and removing.
    bool AddToJobsList(const Job& job);
    bool AddJob(Job& job, int row);
    void DeleteJob(int row, const Job& job);
    bool ReplaceJob(Job& job, const wxString& newTitle);
    void DeleteAllJobFiles();
    bool SaveJobFile(const Job& job);
    bool DeleteJobFile(const Job& job);

    // Opens the job editor on `job` (a copy from the list, edited in place)
    // and, when the user saves, puts the edited job in the listed job's
    // place. `page` is the editor page shown first.
    bool EditJob(Job& job, int page = 0);

    // Source statistics on background threads.
    void UpdateJobStatisticsAsync(const Job& job);
    void UpdateAllJobStatisticsAsync();

private:
    std::list<Job> jobs;
    mutable std::recursive_mutex jobListLock;
};
