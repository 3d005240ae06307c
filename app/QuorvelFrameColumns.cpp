// The job list's rows and both lists' columns, and what the window stores
// about its geometry and columns.

#include <optional>
#include <vector>

#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/statusbr.h>
#include <wx/variant.h>
#include <wx/vector.h>

#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/Manager.h"
#include "core/ui/Clock.h"
#include "core/ui/ListColumns.h"
#include "core/ui/SortValue.h"
#include "gui/GtkFunction.h"
#include "gui/ListRows.h"
#include "gui/ValueSortingStore.h"
#include "jobs/Job.h"
#include "jobs/JobListRow.h"

namespace {

// The primary display's size: the desktop the window's position is kept on.
wxSize DesktopSize()
{
    for (unsigned index = 0; index < wxDisplay::GetCount(); ++index) {
        const wxDisplay display(index);
        if (display.IsPrimary())
            return display.GetGeometry().GetSize();
    }
    return wxGetDisplaySize();
}

// The width the column has of its own (given, or dragged to by the user),
// 0 where the toolkit does not tell it apart from the width it shows.
int OwnWidth(const wxDataViewColumn* column)
{
#ifdef __WXGTK__
    using FixedWidth = int (*)(void*);
    static const auto fixedWidth = LookUpGtk<FixedWidth>("gtk_tree_view_column_get_fixed_width");
    if (fixedWidth && column->GetGtkHandle())
        return fixedWidth(column->GetGtkHandle());
#endif
    (void)column;
    return 0;
}

}  // namespace

std::vector<wxDataViewColumn*> QuorvelFrame::JobColumns() const
{
    return {m_jobsColumnTitle,          m_jobsColumnDescription,    m_jobsColumnNextBackup, m_jobsColumnSource,
            m_jobsColumnNextBackupType, m_jobsColumnActiveSchedule, m_jobsColumnStatus};
}

std::vector<wxDataViewColumn*> QuorvelFrame::BackupColumns() const
{
    return {m_backupsColumnBackupType, m_backupsColumnCreated, m_backupsColumnBackupFile, m_backupsColumnNotes};
}

// Rows carry no item data: nothing reads it back, and a list that only
// keeps a number per row would leave every copy of a job behind.
void QuorvelFrame::AddJobRow(const Job& job, int row)
{
    const wxDateTime now = Clock::CurrentTime();
    const JobRowTexts cells = JobRowCells(job, now);
    const wxVector<wxVariant> values = ValueSortingStore::Row(std::vector<wxString>(cells.begin(), cells.end()),
                                                              {NextBackupSortValue(job, now)});
    const int rowCount = m_jobsList->GetItemCount();
    if (row < 0 || row >= rowCount)
        m_jobsList->AppendItem(values);
    else
        m_jobsList->InsertItem(static_cast<unsigned>(row), values);
}

int QuorvelFrame::FindJobRow(const wxString& jobTitle)
{
    for (int row = 0; row < m_jobsList->GetItemCount(); ++row) {
        if (m_jobsList->GetTextValue(static_cast<unsigned>(row), TitleColumn) == jobTitle)
            return row;
    }
    return -1;
}

int QuorvelFrame::FindJobRow(const Job& job)
{
    return FindJobRow(job.GetTitle());
}

void QuorvelFrame::SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column)
{
    SetJobCell(text, std::nullopt, jobTitle, column);
}

void QuorvelFrame::SetJobCellText(const wxString& text, const Job& job, unsigned column)
{
    SetJobCellText(text, job.GetTitle(), column);
}

void QuorvelFrame::SetJobValueCell(const wxString& text, const SortValue& value, const wxString& jobTitle,
                                   unsigned column)
{
    SetJobCell(text, value, jobTitle, column);
}

void QuorvelFrame::SetJobCell(const wxString& text, const std::optional<SortValue>& value, const wxString& jobTitle,
                              unsigned column)
{
    if (IsGuiThread()) {
        SetJobCellNow(text, value, jobTitle, column);
        return;
    }
    CallOnLiveFrame([text = text.Clone(), value, jobTitle = jobTitle.Clone(), column](QuorvelFrame& frame) {
        frame.SetJobCellNow(text, value, jobTitle, column);
    });
}

void QuorvelFrame::SetJobCellNow(const wxString& text, const std::optional<SortValue>& value,
                                 const wxString& jobTitle, unsigned column)
{
    const int row = FindJobRow(jobTitle);
    if (row < 0 || column >= JobColumns().size())
        return;
    m_jobsList->SetTextValue(text, static_cast<unsigned>(row), column);
    ValueSortingStore* store = ValueSortingStore::Of(*m_jobsList);
    if (value && store)
        store->SetSortValue(static_cast<unsigned>(row), column, *value);
}

void QuorvelFrame::DeleteJobRow(int row)
{
    if (row >= 0 && row < m_jobsList->GetItemCount())
        m_jobsList->DeleteItem(static_cast<unsigned>(row));
}

int QuorvelFrame::GetSelectedJobRow()
{
    return m_jobsList->GetSelectedRow();
}

void QuorvelFrame::SelectJobRow(int row)
{
    if (row < 0 || row >= m_jobsList->GetItemCount())
        return;
    // The row a command made or changed, out of sight after a duplicate;
    // the arrow keys go on from it, never from where the cursor was before.
    MakeRowCurrent(*m_jobsList, static_cast<unsigned>(row));
    // The list need not tell of the change: it does when the row was not
    // selected before, and the details shown twice are the same.
    ShowSelectionDetails();
}

wxString QuorvelFrame::GetJobRowTitle(int row)
{
    if (row < 0 || row >= m_jobsList->GetItemCount())
        return wxString();
    return m_jobsList->GetTextValue(static_cast<unsigned>(row), TitleColumn);
}

void QuorvelFrame::ClearJobList()
{
    m_jobsList->DeleteAllItems();
    // The list tells of no change when its rows go: without a selection
    // the backups list must not go on showing the backups of the job that
    // was selected, nor a slow result for it fill it again.
    m_jobDetails.ShowNow(JobDetails{});
}

void QuorvelFrame::SetStatusBarText(const wxString& text, int field)
{
    if (field >= 0 && field < m_statusBar->GetFieldsCount())
        m_statusBar->SetStatusText(text, field);
}

void QuorvelFrame::ApplyColumnWidths()
{
    const ConfigManager& config = TheConfig();
    const auto applyWidth = [&](wxDataViewColumn* column, const char* widthKey) {
        column->SetWidth(ListColumns::StoredWidth(config, widthKey));
        column->SetSortable(true);
        column->SetReorderable(true);
        column->SetAlignment(wxALIGN_CENTER);
    };
    const std::vector<wxDataViewColumn*> jobColumns = JobColumns();
    for (size_t index = 0; index < jobColumns.size(); ++index)
        applyWidth(jobColumns[index], ListColumns::jobColumns[index].widthKey);
    const std::vector<wxDataViewColumn*> backupColumns = BackupColumns();
    for (size_t index = 0; index < backupColumns.size(); ++index)
        applyWidth(backupColumns[index], ListColumns::backupColumns[index].widthKey);
    ApplyColumnVisibility();
}

void QuorvelFrame::ApplyColumnVisibility()
{
    const ConfigManager& config = TheConfig();
    const std::vector<wxDataViewColumn*> columns = JobColumns();
    for (size_t index = 0; index < columns.size(); ++index)
        columns[index]->SetHidden(!ListColumns::StoredVisibility(config, ListColumns::jobColumns[index].visibleKey));
}

void QuorvelFrame::SaveWindowSettings()
{
    ConfigManager& config = TheConfig();
    const wxRect placement(GetPosition(), GetSize());
    const wxSize desktop = DesktopSize();
    config.SetInt("WindowPosX", ListColumns::SavedCoordinate(placement.x, desktop.x));
    config.SetInt("WindowPosY", ListColumns::SavedCoordinate(placement.y, desktop.y));
    config.SetInt("WindowSizeX", placement.width);
    config.SetInt("WindowSizeY", placement.height);

    // The list stretches its last shown column to fill the space left: that
    // column is saved at its own width, so that a smaller window shows every
    // column again. One whose width is not known keeps its stored width.
    const auto storeWidth = [&config](wxDataViewColumn* column, const char* widthKey) {
        const int width = ListColumns::SavedWidth(column->GetWidth(), OwnWidth(column));
        if (width > 0)
            config.SetInt(widthKey, width);
    };
    const std::vector<wxDataViewColumn*> jobColumns = JobColumns();
    for (size_t index = 0; index < jobColumns.size(); ++index)
        storeWidth(jobColumns[index], ListColumns::jobColumns[index].widthKey);
    const std::vector<wxDataViewColumn*> backupColumns = BackupColumns();
    for (size_t index = 0; index < backupColumns.size(); ++index)
        storeWidth(backupColumns[index], ListColumns::backupColumns[index].widthKey);
    for (size_t index = 0; index < jobColumns.size(); ++index)
        config.SetBool(ListColumns::jobColumns[index].visibleKey, !jobColumns[index]->IsHidden());
}
