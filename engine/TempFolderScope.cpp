#include "engine/TempFolderScope.h"

#include <wx/filefn.h>
#include <wx/log.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/WorkFolder.h"
#include "platform/Folders.h"

namespace {

// The folder under which work folders are made: the "TempFolder" setting
// when it names an absolute folder, else the user's private work root.
wxString WorkRootSetting()
{
    return Manager::Instance()->GetConfigManager()->GetFolder("TempFolder", [] { return wxString(); });
}

wxString MakeWorkFolder(platform::LockedFolder& lock)
{
    const wxString chosen = WorkRootSetting();
    if (!chosen.empty()) {
        const wxString folder = CreateWorkFolder(chosen, nullptr, &lock);
        if (!folder.empty())
            return folder;
    }
    // A setting that names a folder we cannot keep private (another user's,
    // a link, a file) falls back to the private root rather than failing
    // every operation that needs disk space.
    return CreateWorkFolder(AppTempFolder(), nullptr, &lock);
}

}  // namespace

TempFolderScope::~TempFolderScope()
{
    Remove();
}

wxString TempFolderScope::GetPath()
{
    if (!path.empty())
        Remove();
    path = MakeWorkFolder(lock);
    owned = !path.empty();
    return path;
}

void TempFolderScope::Remove()
{
    if (!owned)
        return;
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
    if (!path.empty())
        owned = platform::MakeFolderExclusive(path) && lock.Lock(path);
}
