#pragma once

// The main window as the code below the windows sees it. The main window
// implements it and installs itself with Installed<MainWindowView> for its
// lifetime. Code below the windows reaches it through
// InterfaceManager::MainFrame(), which finds none once the InterfaceManager
// has been removed at shut-down.
//
// Threads: GUI thread only, every operation.

#include <wx/string.h>

#include "core/ui/Installed.h"
#include "core/ui/SortValue.h"

class Job;

class MainWindowView {
public:
    // Columns of the job list.
    enum JobColumn : unsigned {
        TitleColumn = 0,
        DescriptionColumn = 1,
        NextBackupColumn = 2,
        FolderColumn = 3,
        NextBackupTypeColumn = 4,
        ActiveScheduleColumn = 5,
        StatusColumn = 6,
    };

    // Sets the text of one cell of the job's row, the first row whose title
    // cell equals `jobTitle`; does nothing when the job has no row.
    virtual void SetJobCellText(const wxString& text, const wxString& jobTitle, unsigned column) = 0;
    // The same for a cell of a column that sorts by the value it shows (the
    // next backup's time), with that value. The default sets the text only.
    virtual void SetJobValueCell(const wxString& text, const SortValue& /*value*/, const wxString& jobTitle,
                                 unsigned column)
    {
        SetJobCellText(text, jobTitle, column);
    }

    // Shows the text in the info bar with the icon wxICON_INFORMATION,
    // wxICON_WARNING or wxICON_ERROR.
    virtual void ShowInfoMessage(const wxString& text, int iconFlags) = 0;

    // Deletes every row of the job list; with no job selected, the backups
    // list is emptied too.
    virtual void ClearJobList() = 0;

    // Sets the text of one field of the status bar (it has at least four).
    virtual void SetStatusBarText(const wxString& text, int field) = 0;

    // Removes the item labelled `label` from the "Load" layouts menu, when
    // there is one.
    virtual void RemoveLoadLayoutMenuItem(const wxString& label) = 0;

    // The listed job titled `jobTitle` changed (its status, its backups):
    // where the window shows that job's details, or the summary of all jobs,
    // it shows them anew. The default does nothing.
    virtual void JobChanged(const wxString& /*jobTitle*/) {}

    // The rows of the job list, one per shown job, keyed by the text of the
    // Title column. The main window implements all of them; the defaults
    // serve views that have no job list and do nothing.

    // Inserts a row for the job at index `row`, or appends it when `row` is
    // -1 or past the last row. The row keeps a copy of the job.
    virtual void AddJobRow(const Job& /*job*/, int /*row*/) {}
    // The index of the first row whose Title cell equals `jobTitle`; -1 when
    // there is none.
    virtual int FindJobRow(const wxString& /*jobTitle*/) { return -1; }
    // Deletes the row at that index; an index without a row does nothing.
    virtual void DeleteJobRow(int /*row*/) {}
    // The index of the selected row; -1 when no row is selected.
    virtual int GetSelectedJobRow() { return -1; }
    // The text of the row's Title cell; empty for an index without a row.
    virtual wxString GetJobRowTitle(int /*row*/) { return wxString(); }
    // Makes the row at that index the selected one, as a click on it does,
    // and shows that job's details; an index without a row does nothing.
    virtual void SelectJobRow(int /*row*/) {}

protected:
    ~MainWindowView() = default;
};
