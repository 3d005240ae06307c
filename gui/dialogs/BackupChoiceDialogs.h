#pragma once

#include "core/ui/BackupPicker.h"

// The choice of a backup as the user sees it: the day selector, then the
// list of that day's backups, both modal and without a parent window.
// Installed at start-up (Installed<BackupPicker>).
class BackupChoiceDialogs : public BackupPicker {
public:
    PickedBackup Pick(const BackupCatalogue& backups, bool snapshots) override;
};
