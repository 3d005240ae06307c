#pragma once

// Which backups of a job need another one to be restored: a differential
// or incremental backup needs every archive of its chain, back to the full
// backup at its root. Deleting such an archive leaves them unrestorable.

#include <vector>

#include <wx/string.h>

class Job;

// The archives of the job's catalogue, oldest first, whose chain passes
// through `archive` (found as a restore finds parents, through links and
// moved folders). A chain that is broken further up still counts when the
// part that can be followed passes through it.
std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive);
