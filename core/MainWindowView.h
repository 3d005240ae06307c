#pragma once

// The main window as the code below the windows sees it. The main window
// implements it and records itself in the InterfaceManager; every operation
// is called on the GUI thread only.

#include <wx/string.h>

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

    // Shows the text in the info bar with the icon wxICON_INFORMATION,
    // wxICON_WARNING or wxICON_ERROR.
    virtual void ShowInfoMessage(const wxString& text, int iconFlags) = 0;

    // Deletes every row of the job list.
    virtual void ClearJobList() = 0;

    // Sets the text of one field of the status bar (it has at least four).
    virtual void SetStatusBarText(const wxString& text, int field) = 0;

    // Removes the item labelled `label` from the "Load" layouts menu, when
    // there is one.
    virtual void RemoveLoadLayoutMenuItem(const wxString& label) = 0;

protected:
    ~MainWindowView() = default;
};
