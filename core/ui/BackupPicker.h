#pragma once

// The choice of one backup to restore, or of the backup from which one
// file's snapshot is taken: the user picks a day that holds backups, then
// one backup of that day. The program's windows install the two dialogs
// with Installed<BackupPicker>; tests install answers of their own. With
// none installed nothing is chosen.
//
// Threads: GUI thread only; the dialogs are modal.

#include <wx/string.h>

#include "core/ui/Installed.h"
#include "jobs/Job.h"

// The backup the user chose: its archive path and its kind text ("Full",
// "Differential" or "Incremental"), as the catalogue holds them. Both are
// empty when nothing was chosen.
struct PickedBackup {
    wxString archive;
    wxString kind;

    bool IsChosen() const { return !archive.empty(); }
};

class BackupPicker {
public:
    // Lets the user choose among `backups` (creation time -> archive path,
    // kind text; usually the backups of one kind from a job's catalogue).
    // `snapshots` shows the texts of a snapshot choice. Returns nothing
    // chosen when the user cancels or when `backups` holds no backup.
    virtual PickedBackup Pick(const BackupCatalogue& backups, bool snapshots) = 0;

    // Through the installed picker: nothing chosen when none is installed.
    static PickedBackup PickWithCurrent(const BackupCatalogue& backups, bool snapshots)
    {
        BackupPicker* picker = Installed<BackupPicker>::Current();
        return picker ? picker->Pick(backups, snapshots) : PickedBackup();
    }

protected:
    ~BackupPicker() = default;
};
