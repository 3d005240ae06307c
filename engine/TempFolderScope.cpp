#include "engine/TempFolderScope.h"

#include <cstdio>

#include <ftw.h>
#include <unistd.h>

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
    wxString setting;
    Manager::Instance()->GetConfigManager()->GetString("TempFolder", setting);
    return wxIsAbsolutePath(setting) ? setting : wxString();
}

wxString MakeWorkFolder()
{
    const wxString chosen = WorkRootSetting();
    if (!chosen.empty()) {
        const wxString folder = CreateWorkFolder(chosen);
        if (!folder.empty())
            return folder;
    }
    // A setting that names a folder we cannot keep private (another user's,
    // a link, a file) falls back to the private root rather than failing
    // every operation that needs disk space.
    return CreateWorkFolder(AppTempFolder());
}

int RemoveEntry(const char* entry, const struct stat*, int kind, struct FTW*)
{
    // FTW_PHYS reports a link as a link: it is unlinked, its target untouched.
    if (kind == FTW_DP)
        ::rmdir(entry);
    else
        ::unlink(entry);
    return 0;
}

}  // namespace

void RemoveTreeWithoutFollowingLinks(const wxString& folder)
{
    wxString top = folder;
    while (top.length() > 1 && top.Last() == kPathSeparator)
        top.RemoveLast();
    ::nftw(top.fn_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

TempFolderScope::~TempFolderScope()
{
    Remove();
}

wxString TempFolderScope::GetPath()
{
    if (!path.empty())
        Remove();
    path = MakeWorkFolder();
    owned = !path.empty();
    return path;
}

void TempFolderScope::Remove()
{
    if (!owned)
        return;
    owned = false;
    wxLogNull silence;
    RemoveTreeWithoutFollowingLinks(path);
}

void TempFolderScope::Recreate()
{
    Remove();
    if (!path.empty())
        owned = platform::MakeFolderExclusive(path);
}
