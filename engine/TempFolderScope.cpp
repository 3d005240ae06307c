/*
 * Gives each TempFolderScope a freshly made, locked work folder below the work root and removes it
 * with its content when the scope ends, is reset, or is remade. The `owned` flag guards every
 * removal, so only a folder this scope made, and has not yet removed, is ever deleted.
 */
#include "engine/TempFolderScope.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "core/WorkFolder.h"
#include "engine/WorkRoot.h"
#include "engine/WorkerFailure.h"
#include "platform/Folders.h"

namespace {

wxString MakeWorkFolder(platform::LockedFolder& lock, wxString* why)
{
    const WorkRoot root = FindWorkRoot();
    wxString reason = root.why;
    // When finding the root already failed, no folder is attempted, and the root's reason goes
    // into `why`.
    const wxString folder = reason.empty() ? CreateWorkFolder(root.folder, &reason, &lock) : wxString();
    if (folder.empty() && why)
        *why = wxString::Format("could not create a work folder in \"%s\": %s", root.folder, reason);
    return folder;
}

}  // namespace

TempFolderScope::~TempFolderScope()
{
    Remove();
}

wxString TempFolderScope::GetPath(wxString* why)
{
    // An earlier folder is removed before the path is replaced, or it would be left behind
    // unowned.
    if (!path.empty())
        Remove();
    path = MakeWorkFolder(lock, why);
    owned = !path.empty();
    return path;
}

wxString TempFolderScope::GetPathOrFail(const wxString& operation)
{
    wxString why;
    const wxString folder = GetPath(&why);
    if (folder.empty())
        throw WorkerFailure(operation + " failed: " + why + ".");
    return folder;
}

void CheckWorkFolderOrFail(const wxString& operation)
{
    TempFolderScope probe;
    probe.GetPathOrFail(operation);
}

void TempFolderScope::Remove()
{
    if (!owned)
        return;
    // Cleared first, so a second Remove, or the destructor after one, does nothing.
    owned = false;
    wxLogNull silence;
    // Held until the folder is gone: the clean-up of another process never
    // takes a folder that is being removed.
    platform::RemoveTreeWithoutFollowingLinks(path);
    lock.Release();
}

void TempFolderScope::Recreate()
{
    Remove();
    // Owned again only when both the exclusive creation and the lock succeed; with no known path
    // nothing is made.
    if (!path.empty())
        owned = platform::MakeFolderExclusive(path) && lock.Lock(path);
}
