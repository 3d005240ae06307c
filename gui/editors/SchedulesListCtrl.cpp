#include "gui/editors/SchedulesListCtrl.h"

#include <vector>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "core/ui/ScheduleTicks.h"
#include "gui/ListMenuKeys.h"
#include "gui/ListRows.h"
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
    Bind(wxEVT_CONTEXT_MENU, &SchedulesListCtrl::OnMenuKey, this);
    GetMainWindow()->Bind(wxEVT_KEY_DOWN, &SchedulesListCtrl::OnKeyDown, this);
    GetMainWindow()->Bind(wxEVT_LEFT_DCLICK, &SchedulesListCtrl::OnDoubleClick, this);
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

void SchedulesListCtrl::MakeCurrentRow(unsigned row)
{
    MakeRowCurrent(*this, row);
}

void SchedulesListCtrl::OnItemValueChanged(wxDataViewEvent& event)
{
    if (!event.GetItem().IsOk())
        return;
    const int row = ItemToRow(event.GetItem());
    if (row != wxNOT_FOUND)
        ApplyTickRule(static_cast<unsigned>(row));
}

// The toolkit activates a row whose box has the keyboard by ticking it, and
// sends its activation besides a double click that the list handles itself:
// the keys and clicks below decide instead, so that no key changes a tick
// unasked and the editor opens once.
void SchedulesListCtrl::OnItemActivated(wxDataViewEvent&) {}

void SchedulesListCtrl::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (m_owner)
            m_owner->EditSelectedSchedule();
        return;
    case WXK_SPACE:
        if (event.GetModifiers() != wxMOD_NONE)
            break;
        ToggleSelectedRow();
        return;
    default:
        break;
    }
    event.Skip();
}

void SchedulesListCtrl::OnDoubleClick(wxMouseEvent& event)
{
    // The toolkit gives the click's position below the column headers, where
    // the hit test counts from above them: the pointer is still where the
    // user clicked.
    wxDataViewItem item;
    wxDataViewColumn* column = nullptr;
    HitTest(ScreenToClient(wxGetMousePosition()), item, column);
    // The two clicks on a box have ticked and unticked it.
    if (!item.IsOk() || !column || column == m_enabledColumn || !m_owner) {
        event.Skip();
        return;
    }
    Select(item);
    m_owner->EditSelectedSchedule();
}

void SchedulesListCtrl::ToggleSelectedRow()
{
    const int row = GetSelectedRow();
    if (row == wxNOT_FOUND)
        return;
    const unsigned selected = static_cast<unsigned>(row);
    SetToggleValue(!GetToggleValue(selected, 0), selected, 0);
    ApplyTickRule(selected);
}

void SchedulesListCtrl::OnContextMenu(wxDataViewEvent& event)
{
    // Only a right click below the rows offers the deletion.
    if (event.GetItem().IsOk())
        return;
    PopUpDeleteMenu(event.GetPosition());
}

void SchedulesListCtrl::OnMenuKey(wxContextMenuEvent& event)
{
    if (!AskedByKeyboard(event)) {
        event.Skip();
        return;
    }
    const wxDataViewItem selected = GetSelection();
    if (selected.IsOk())
        PopUpDeleteMenu(RowMenuPoint(*this, selected));
}

void SchedulesListCtrl::PopUpDeleteMenu(const wxPoint& position)
{
    wxMenu menu;
    menu.Append(new wxMenuItem(&menu, DeleteScheduleId, "Delete Schedule", wxString(), wxITEM_NORMAL));
    PopupMenu(&menu, position);
}

void SchedulesListCtrl::OnDeleteSchedule(wxCommandEvent&)
{
    // Only an explicit Yes deletes; closing the question keeps the schedule.
    const int answer = wxMessageBox("Do you want to delete the selected schedule?\n\tThis cannot be undone.",
                                    "Confirm", wxYES_NO, this);
    if (answer == wxYES && m_owner)
        m_owner->DeleteSelectedSchedule();
}
