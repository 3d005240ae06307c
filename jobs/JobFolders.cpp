#include "jobs/JobFolders.h"

#include <wx/filefn.h>

#include "core/ui/SystemActions.h"
#include "core/ui/UserMessages.h"

bool OpenJobFolder(const Job& job, JobFolder which)
{
    const bool source = which == JobFolder::Source;
    const wxString folder = source ? job.GetSource() : job.GetBackupFolder();
    if (folder.empty() || !wxIsAbsolutePath(folder) || !wxDirExists(folder)) {
        UserMessages::Error(source ? "Error: The job source is inaccessible."
                                   : "Error: The backup destination is inaccessible.",
                            "Quorvel");
        return false;
    }
    return SystemActions::OpenFileWithCurrent(folder);
}
