// The job list's selection: the selected job's details, or the summary of
// all jobs, in the status bar and the backups list.

#include <wx/dataview.h>

#include "app/QuorvelFrame.h"
#include "core/Manager.h"
#include "gui/ValueSortingStore.h"
#include "jobs/JobManager.h"

void QuorvelFrame::OnJobListSelectionChanged(wxDataViewEvent& /*event*/)
{
    ShowSelectionDetails();
}

void QuorvelFrame::JobChanged(const wxString& jobTitle)
{
    const int row = GetSelectedJobRow();
    if (row >= 0 && GetJobRowTitle(row) != jobTitle)
        return;
    ShowSelectionDetails();
}

void QuorvelFrame::ShowSelectionDetails()
{
    JobManager& jobs = *Manager::Instance()->GetJobManager();
    // The details are shown whether the status bar is or not: the backups
    // list beside it must follow the selection either way.
    if (GetSelectedJobRow() >= 0)
        m_jobDetails.ShowJob(jobs.FindJob(jobs.GetSelectedJob()));
    else
        m_jobDetails.ShowNow(BuildStatusSummary(jobs.GetJobs()));
}

void QuorvelFrame::ApplyJobDetails(const JobDetails& details)
{
    ApplyStatusFields(details);
    m_backupsListJob = details.jobTitle;
    m_backupsList->DeleteAllItems();
    for (const BackupsListRow& row : details.rows)
        m_backupsList->AppendItem(
            ValueSortingStore::Row({row.kind, row.created, row.archive, row.note}, {row.createdValue}));
}

void QuorvelFrame::ApplyStatusFields(const JobDetails& details)
{
    for (size_t field = 0; field < details.fields.size(); ++field)
        SetStatusBarText(details.fields[field], static_cast<int>(field));
}
