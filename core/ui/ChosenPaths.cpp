/*
 * Checks chosen paths with stat, which follows links. It picks a dialog's start folder from the
 * candidates in order, falling back to platform::WorkingFolder() when none is an existing folder
 * named by an absolute path.
 */
#include "core/ui/ChosenPaths.h"

#include <sys/stat.h>

#include <wx/filefn.h>

#include "platform/Folders.h"

wxString DialogStartFolder(std::initializer_list<wxString> candidates)
{
    for (const wxString& candidate : candidates) {
        if (wxIsAbsolutePath(candidate) && IsChosenPathThere(candidate, true))
            return candidate;
    }
    return platform::WorkingFolder();
}

bool IsChosenPathThere(const wxString& path, bool folder)
{
    struct stat status {};
    // An empty path fails here before stat is called.
    if (path.empty() || ::stat(path.fn_str(), &status) != 0)
        return false;
    // Without `folder`, anything that exists under the name counts.
    return !folder || S_ISDIR(status.st_mode);
}

wxString MissingChosenPathText(const wxString& path, bool folder)
{
    return wxString::Format(folder ? "The folder \"%s\" does not exist. Please choose an existing folder."
                                   : "The file \"%s\" does not exist. Please choose an existing file.",
                            path);
}
