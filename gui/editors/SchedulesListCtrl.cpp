#include "gui/editors/SchedulesListCtrl.h"

#include <vector>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "core/ui/ScheduleTicks.h"
#include "jobs/Job.h"

SchedulesListCtrl::SchedulesListCtrl(wxWindow* parent, SchedulesListOwner* owner, Job* job)
    : wxDataViewListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_HORIZ_RULES | wxDV_ROW_LINES),
      m_owner(owner),
      m_job(job)
{
    m_enabledColumn =
        AppendToggleColumn("Enabled", wxDATAVIEW_CELL_ACTIVATABLE, wxCOL_WIDTH_DEFAULT, wxALIGN_CENTER,
                           wxDATAVIEW_COL_RESIZABLE);
    m_enabledColumn->SetWidth(75);
    m_titleColumn = AppendTextColumn("Title", wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT, wxALIGN_CENTER,
                                     wxDATAVIEW_COL_RESIZABLE);
    m_titleColumn->SetWidth(150);
    m_descriptionColumn = AppendTextColumn("Description", wxDATAVIEW_CELL_INERT, wxCOL_WIDTH_DEFAULT,
                                           wxALIGN_CENTER, wxDATAVIEW_COL_RESIZABLE);
    m_descriptionColumn->SetWidth(300);

    Bind(wxEVT_MENU, &SchedulesListCtrl::OnDeleteSchedule, this, DeleteScheduleId);
    Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &SchedulesListCtrl::OnItemValueChanged, this);
    Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &SchedulesListCtrl::OnItemActivated, this);
    Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &SchedulesListCtrl::OnContextMenu, this);
}

void SchedulesListCtrl::ApplyTickRule(unsigned row)
{
    if (!m_job || applyingRule)
        return;
    std::vector<ScheduleRowTick> rows;
    for (unsigned i = 0; i < static_cast<unsigned>(GetItemCount()); ++i)
        rows.push_back({GetToggleValue(i, 0), GetTextValue(i, 1)});
    const std::vector<std::size_t> unticked = ApplyScheduleTick(rows, m_job->GetSchedules(), row);
    applyingRule = true;
    for (const std::size_t i : unticked)
        SetToggleValue(false, static_cast<unsigned>(i), 0);
    applyingRule = false;
}

void SchedulesListCtrl::OnItemValueChanged(wxDataViewEvent& event)
{
    if (!event.GetItem().IsOk())
        return;
    const int row = ItemToRow(event.GetItem());
    if (row != wxNOT_FOUND)
        ApplyTickRule(static_cast<unsigned>(row));
}

void SchedulesListCtrl::OnItemActivated(wxDataViewEvent&)
{
    if (m_owner)
        m_owner->EditSelectedSchedule();
}

void SchedulesListCtrl::OnContextMenu(wxDataViewEvent& event)
{
    // Only a right click below the rows offers the deletion.
    if (event.GetItem().IsOk())
        return;
    wxMenu menu;
    menu.Append(new wxMenuItem(&menu, DeleteScheduleId, "Delete Schedule", wxString(), wxITEM_NORMAL));
    PopupMenu(&menu, event.GetPosition());
}

void SchedulesListCtrl::OnDeleteSchedule(wxCommandEvent&)
{
    // Only an explicit Yes deletes; closing the question keeps the schedule.
    const int answer = wxMessageBox("Do you want to delete the selected schedule?\n\tThis cannot be undone.",
                                    "Confirm", wxYES_NO, this);
    if (answer == wxYES && m_owner)
        m_owner->DeleteSelectedSchedule();
}
