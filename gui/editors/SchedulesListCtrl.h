#pragma once

// The list of a job's schedules on the job editor's Schedules page: one row
// per schedule with a check box (the schedule that is enabled), its title
// and its description. At most one row stays ticked; a schedule whose row
// loses its tick is disabled in the job at once. Space or a click on the
// box changes the tick; Enter, or a double click on a row's title or
// description, edits the row; a right click below the rows, or the Menu key
// or Shift+F10 on a selected row, offers to delete the selected schedule.

#include <wx/dataview.h>

class Job;

// What the list asks of the editor that holds it.
class SchedulesListOwner {
public:
    // Opens the schedule editor on the selected row's schedule.
    virtual void EditSelectedSchedule() = 0;
    // Removes the selected row and its schedule; nothing without a selection.
    virtual void DeleteSelectedSchedule() = 0;

protected:
    ~SchedulesListOwner() = default;
};

class SchedulesListCtrl : public wxDataViewListCtrl {
public:
    SchedulesListCtrl(wxWindow* parent, SchedulesListOwner* owner, Job* job);

    // Applies the tick rule for `row` as a click on its box does; the editor
    // calls it after ticking a row itself, since the toolkit need not report
    // a change made by code.
    void ApplyTickRule(unsigned row);

    // Makes `row` the selected row, brought into sight, and the one the
    // arrow keys go on from.
    void MakeCurrentRow(unsigned row);

    // The menu item of the context menu.
    static constexpr int DeleteScheduleId = 0;

private:
    void OnDeleteSchedule(wxCommandEvent& event);
    void OnItemValueChanged(wxDataViewEvent& event);
    void OnItemActivated(wxDataViewEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    void OnContextMenu(wxDataViewEvent& event);
    void OnMenuKey(wxContextMenuEvent& event);
    void PopUpDeleteMenu(const wxPoint& position);
    // Ticks or unticks the selected row as a click on its box does.
    void ToggleSelectedRow();

    SchedulesListOwner* m_owner;
    Job* m_job;
    wxDataViewColumn* m_enabledColumn = nullptr;
    wxDataViewColumn* m_titleColumn = nullptr;
    wxDataViewColumn* m_descriptionColumn = nullptr;
    // Set while the rule unticks rows, whose own change reports are then
    // already accounted for.
    bool applyingRule = false;
};
