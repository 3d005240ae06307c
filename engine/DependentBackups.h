#pragma once

// Which backups of a job need another one to be restored: a differential
// or incremental backup needs every archive of its chain, back to the full
// backup at its root. Deleting such an archive leaves them unrestorable.

#include <vector>

#include <wx/string.h>

#include "jobs/Job.h"

class BackupHeaderCache;

// The archives of the job's catalogue, oldest first, whose chain passes
// through `archive` (found as a restore finds parents, through links and
// moved folders). A chain that is broken further up still counts when the
// part that can be followed passes through it.
std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive);
// The same, the archives' headers taken from `headers`.
std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive, BackupHeaderCache& headers);

// What deleting `archive` does to the job's other backups, read from the
// job's catalogue and its unreadable backups.
struct DeletionEffects {
    // The backups that can no longer be restored (BackupsNeeding).
    std::vector<wxString> unrestorable;
    // The backups that could not be read, each with the system's reason,
    // stamped no earlier than the archive: whether they need it cannot be
    // told, so they may.
    UnreadableBackupList mayNeed;
    // An incremental backup builds on the job's most recent backup of any
    // kind: the next ones fail while that one is unrestorable, until a full
    // or differential backup is made.
    bool failsIncrementals = false;
    // A differential backup builds on the job's most recent full backup:
    // the next ones fail when the archive is the job's only full backup,
    // until a full backup is made.
    bool failsDifferentials = false;
};
DeletionEffects EffectsOfDeleting(const Job& job, const wxString& archive);
