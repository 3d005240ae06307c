/*
 * Maps the navigation tree's filter names to job list views and fills the main window's job list
 * for each view. Every view first empties the list and the details, copies the matching jobs under
 * the job list lock, then adds their rows with the lock released; the all-jobs view also restarts
 * the timers of enabled jobs and reloads the backup catalogue.
 */
#include "jobs/JobListViews.h"

#include <mutex>
#include <vector>

#include "core/InterfaceManager.h"
#include "core/ui/MainWindowView.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"

namespace {

struct FilterEntry {
    const char* name;
    JobListView view;
};

// "Home" and "All Jobs" both map to AllJobs; a lookup takes the first entry whose name matches
// exactly.
const FilterEntry kFilters[] = {
    {"Home", JobListView::AllJobs},         {"All Jobs", JobListView::AllJobs},
    {"Failed", JobListView::Failed},        {"Running", JobListView::Running},
    {"Scheduled", JobListView::Scheduled},  {"Warnings", JobListView::Warnings},
    {"Disabled", JobListView::Disabled},
};

// Empties the job list and the job details; nothing when the main window
// has gone (no InterfaceManager is made again).
void ClearJobDetails()
{
    if (InterfaceManager* ui = InterfaceManager::Existing())
        ui->ClearJobDetails();
}

void AppendRows(const std::vector<Job>& shown)
{
    MainWindowView* window = InterfaceManager::MainFrame();
    if (!window)
        return;
    // Row -1 appends, so rows follow the order of the job list.
    for (const Job& job : shown)
        window->AddJobRow(job, -1);
}

}  // namespace

bool JobListViewOfFilter(const wxString& filterName, JobListView& view)
{
    for (const FilterEntry& filter : kFilters) {
        if (filterName == filter.name) {
            view = filter.view;
            return true;
        }
    }
    return false;
}

void ShowJobListView(JobListView view)
{
    JobManager* jobs = JobManager::Instance();
    switch (view) {
    case JobListView::AllJobs:
        jobs->ShowAllJobs();
        break;
    case JobListView::Failed:
        jobs->ShowFailedJobs();
        break;
    case JobListView::Running:
        jobs->ShowRunningJobs();
        break;
    case JobListView::Scheduled:
        jobs->ShowScheduledJobs();
        break;
    case JobListView::Warnings:
        jobs->ShowWarningJobs();
        break;
    case JobListView::Disabled:
        jobs->ShowDisabledJobs();
        break;
    }
}

void JobManager::ShowAllJobs()
{
    ClearJobDetails();
    // Rows are added from copies after the lock is released, so the window's code never runs under
    // jobListLock.
    std::vector<Job> shown;
    {
        std::lock_guard<std::recursive_mutex> lock(jobListLock);
        for (const Job& job : jobs) {
            shown.push_back(job);
            // RestartTimersLocked skips disabled jobs, so only enabled jobs bearing this title get
            // their timers restarted.
            RestartTimersLocked(job.GetTitle());
        }
    }
    AppendRows(shown);
    // Only this view reloads the catalogue; the status views list the jobs as they stand.
    BackupEngine::LoadBackupCatalogue();
}

void JobManager::ShowJobsWithStatus(JobStatus status)
{
    ClearJobDetails();
    std::vector<Job> shown;
    {
        std::lock_guard<std::recursive_mutex> lock(jobListLock);
        // A job is shown only when its status equals the view's exactly; JobStatusEnabled has no
        // view of its own.
        for (const Job& job : jobs) {
            if (job.GetStatus() == status)
                shown.push_back(job);
        }
    }
    AppendRows(shown);
}

void JobManager::ShowFailedJobs()
{
    ShowJobsWithStatus(JobStatusFailed);
}

void JobManager::ShowRunningJobs()
{
    ShowJobsWithStatus(JobStatusRunning);
}

void JobManager::ShowScheduledJobs()
{
    ShowJobsWithStatus(JobStatusScheduled);
}

void JobManager::ShowWarningJobs()
{
    ShowJobsWithStatus(JobStatusWarnings);
}

void JobManager::ShowDisabledJobs()
{
    ShowJobsWithStatus(JobStatusDisabled);
}
