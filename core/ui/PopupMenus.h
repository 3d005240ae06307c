#pragma once

// What the main window's context menus offer: their items, in order, with
// each item's command id, label and picture. The window turns a description
// into a menu and pops it up; no window is needed here.

#include <vector>

#include <wx/string.h>

// The fixed command ids of the context menus' items.
namespace PopupCommand {
enum : int {
    // A submenu's title carries no command.
    None = -1,
    AddJob = 11,
    ImportJobs = 12,
    DeleteAllJobs = 13,
    Refresh = 15,
    CreateFull = 17,
    CreateDifferential = 18,
    CreateIncremental = 19,
    RestoreFull = 20,
    RestoreDifferential = 21,
    RestoreIncremental = 22,
    RestoreMostRecent = 23,
    RestoreFile = 24,
    Logs = 25,
    EnableJob = 26,
    DisableJob = 27,
    ViewProgress = 28,
    EditJob = 29,
    DuplicateJob = 30,
    RenameJob = 31,
    DeleteJob = 32,
    RushBackup = 33,
    OpenDestination = 34,
    OpenSource = 35,
    DeleteBackup = 36,
    EditBackupNotes = 37,
    RestoreBackup = 38,
};
}  // namespace PopupCommand

struct PopupMenuItem {
    int id = PopupCommand::None;
    wxString label;
    // A file name of the small pictures ("AddJob.bmp"); empty for none.
    wxString picture;
    // The items of a submenu; empty for a command.
    std::vector<PopupMenuItem> submenu;
};

using PopupMenuDescription = std::vector<PopupMenuItem>;

namespace PopupMenus {

// A right click in the job list beside its rows.
PopupMenuDescription JobListMenu();

// A right click on a job's row. Items that do not apply are left out:
// Enable for a job with no enabled schedule, Disable otherwise; View
// Progress only while an operation of the job runs.
PopupMenuDescription JobActionsMenu(bool jobDisabled, bool operationRunning);

// A right click on a row of the backups list.
PopupMenuDescription BackupsListMenu();

}  // namespace PopupMenus
