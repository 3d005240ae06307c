#include "jobs/JobFolders.h"

#include <wx/filefn.h>

#include "core/Paths.h"
#include "core/ui/SystemActions.h"
#include "core/ui/UserMessages.h"

namespace {

// The folder to open, made first where it is the backup folder; empty when
// there is none to open.
wxString FolderToOpen(const Job& job, JobFolder which)
{
    if (which == JobFolder::Source) {
        const wxString source = job.GetSource();
        return IsFullPath(source) && wxDirExists(source) ? source : wxString();
    }
    // Only below a destination that is there: a disk that is not connected
    // gets no folders made in its place. The user is told below when it
    // cannot be made.
    return job.CreateBackupFolder() ? job.GetBackupFolder() : wxString();
}

}  // namespace

bool OpenJobFolder(const Job& job, JobFolder which)
{
    const wxString folder = FolderToOpen(job, which);
    if (folder.empty()) {
        UserMessages::Error(which == JobFolder::Source ? "Error: The job source is inaccessible."
                                                       : "Error: The backup destination is inaccessible.",
                            "Quorvel");
        return false;
    }
    return SystemActions::OpenFileWithCurrent(folder);
}
