// The job list's selection: the selected job's details, or the summary of
// all jobs, in the status bar and the backups list.

#include <wx/dataview.h>

#include "app/QuorvelFrame.h"
#include "core/Manager.h"
#include "gui/ListRows.h"
#include "gui/ValueSortingStore.h"
#include "jobs/JobManager.h"

namespace {

// The backups list's column of the archives' paths.
constexpr unsigned kArchiveColumn = 2;

}  // namespace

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
    // Filled anew for the job it shows (a backup landed, a note changed),
    // the list keeps the selected backup selected, known by its archive.
    const int selected = m_backupsList->GetSelectedRow();
    const wxString keptArchive = selected != wxNOT_FOUND && details.jobTitle == m_backupsListJob
                                     ? m_backupsList->GetTextValue(static_cast<unsigned>(selected), kArchiveColumn)
                                     : wxString();
    m_backupsListJob = details.jobTitle;
    m_backupsList->DeleteAllItems();
    int kept = wxNOT_FOUND;
    for (const BackupsListRow& row : details.rows) {
        if (!keptArchive.empty() && row.archive == keptArchive)
            kept = m_backupsList->GetItemCount();
        m_backupsList->AppendItem(
            ValueSortingStore::Row({row.kind, row.created, row.archive, row.note}, {row.createdValue}));
    }
    if (kept != wxNOT_FOUND)
        PutCursorOnRow(*m_backupsList, static_cast<unsigned>(kept));
}

void QuorvelFrame::ApplyStatusFields(const JobDetails& details)
{
    for (size_t field = 0; field < details.fields.size(); ++field)
        SetStatusBarText(details.fields[field], static_cast<int>(field));
}
