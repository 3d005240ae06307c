/*
 * Builds the context menus as plain data: two helpers make command items and submenu titles, and
 * each public function returns a fresh vector of items in display order, with JobActionsMenu
 * adding or leaving out items by the job's state.
 */
#include "core/ui/PopupMenus.h"

namespace PopupMenus {

namespace {

// A command item has no submenu; its picture may be left empty, as for the Locations entries.
PopupMenuItem Command(int id, const wxString& label, const wxString& picture = wxString())
{
    return {id, label, picture, {}};
}

// A submenu title carries PopupCommand::None, so choosing it runs nothing; its items are taken by
// value and moved in.
PopupMenuItem Submenu(const wxString& label, const wxString& picture, std::vector<PopupMenuItem> items)
{
    return {PopupCommand::None, label, picture, std::move(items)};
}

}  // namespace

PopupMenuDescription JobListMenu()
{
    return {
        Command(PopupCommand::AddJob, "Add Job", "AddJob.bmp"),
        Command(PopupCommand::ImportJobs, "Import Jobs", "Import.bmp"),
        Command(PopupCommand::Refresh, "Refresh", "Refresh.bmp"),
        Command(PopupCommand::DeleteAllJobs, "Delete All Jobs", "Delete.bmp"),
    };
}

PopupMenuDescription JobActionsMenu(bool jobDisabled, bool operationRunning)
{
    PopupMenuDescription menu = {
        Submenu("Create", "CreateBackup.bmp",
                {Command(PopupCommand::CreateFull, "Full Backup", "CreateFull.bmp"),
                 Command(PopupCommand::CreateDifferential, "Differential Backup", "CreateDifferential.bmp"),
                 Command(PopupCommand::CreateIncremental, "Incremental Backup", "CreateIncremental.bmp")}),
        Submenu("Restore", "RestoreBackup.bmp",
                {Command(PopupCommand::RestoreFull, "Full Backup", "RestoreFull.bmp"),
                 Command(PopupCommand::RestoreDifferential, "Differential Backup", "RestoreDifferential.bmp"),
                 Command(PopupCommand::RestoreIncremental, "Incremental Backup", "RestoreIncremental.bmp"),
                 Command(PopupCommand::RestoreMostRecent, "Most Recent Backup", "RestoreMostRecent.bmp"),
                 Command(PopupCommand::RestoreFile, "Restore File", "RestoreSpecificFile.bmp")}),
        Command(PopupCommand::Logs, "Logs", "Notifications.bmp"),
        Command(PopupCommand::Refresh, "Refresh", "Refresh.bmp"),
    };
    // Exactly one of Enable and Disable is added, right after Refresh.
    if (jobDisabled)
        menu.push_back(Command(PopupCommand::EnableJob, "Enable", "Scheduled.bmp"));
    else
        menu.push_back(Command(PopupCommand::DisableJob, "Disable", "Disabled.bmp"));
    // With a running operation the menu has 12 top-level items, without it 11: four fixed ones,
    // Enable or Disable, View Progress, five job commands and Locations.
    if (operationRunning)
        menu.push_back(Command(PopupCommand::ViewProgress, "View Progress", "Running.bmp"));
    // The initializer list's elements are const, so each is copied into `item` before it is moved
    // onto the menu.
    for (PopupMenuItem item : {Command(PopupCommand::EditJob, "Edit", "EditJob.bmp"),
                               Command(PopupCommand::DuplicateJob, "Duplicate", "DuplicateJob.bmp"),
                               Command(PopupCommand::RenameJob, "Rename", "Rename.bmp"),
                               Command(PopupCommand::DeleteJob, "Delete", "DeleteJob.bmp"),
                               Command(PopupCommand::RushBackup, "Rush Backup", "RushBackup.bmp")})
        menu.push_back(std::move(item));
    // Locations always comes last.
    menu.push_back(Submenu("Locations", "Locations.bmp",
                           {Command(PopupCommand::OpenDestination, "Open Destination"),
                            Command(PopupCommand::OpenSource, "Open Source")}));
    return menu;
}

// The same three items for every backup row.
PopupMenuDescription BackupsListMenu()
{
    return {
        Command(PopupCommand::DeleteBackup, "Delete Backup", "Delete.bmp"),
        Command(PopupCommand::EditBackupNotes, "Edit Notes", "Edit.bmp"),
        Command(PopupCommand::RestoreBackup, "Restore Backup", "RestoreBackup.bmp"),
    };
}

}  // namespace PopupMenus
