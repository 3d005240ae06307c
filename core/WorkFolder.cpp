#include "core/WorkFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ChosenFolders.h"
#include "core/Format.h"
#include "core/Paths.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"

namespace {

constexpr int kWorkFolderNameLength = 20;

// Whether the chosen folder can take work folders; `why`, when asked
// for, then says why not.
bool IsUsableChosenFolder(const wxString& folder, wxString* why)
{
    const wxString reason = WhyChosenFolderCannotBeUsed(folder);
    if (why && !reason.empty())
        *why = reason;
    return reason.empty();
}

}  // namespace

wxString CreateWorkFolder(const wxString& root, wxString* why, platform::LockedFolder* lock, WorkRootKind kind)
{
    const wxString base = WithTrailingBackslash(root);
    const bool usable =
        kind == WorkRootKind::Own ? platform::EnsurePrivateFolder(base, why) : IsUsableChosenFolder(base, why);
    if (!usable)
        return wxString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString folder = base + RandomLetters(kWorkFolderNameLength);
        int error = 0;
        if (!platform::MakeFolderExclusive(folder, &error)) {
            // Only a name already taken is worth another try.
            if (error == EEXIST)
                continue;
            if (why)
                *why = wxString::Format("cannot create a folder in %s: %s", base, std::strerror(error));
            return wxString();
        }
        // The clean-up of another process may take a folder in the moment
        // before it is locked: then it is gone or not ours, and another
        // name is tried.
        if (lock && !lock->Lock(folder))
            continue;
        return folder + kPathSeparator;
    }
    if (why)
        *why = "no new folder could be made in " + base;
    return wxString();
}

bool IsWorkFolderName(const wxString& name)
{
    return name.length() == kWorkFolderNameLength &&
           std::all_of(name.begin(), name.end(), [](wxUniChar c) { return c >= 'a' && c <= 'z'; });
}

std::vector<wxString> DefaultWorkRootPlaces()
{
    return {AppTempFolder(), platform::CacheFolderPath("tmp")};
}

DefaultWorkRoot FindDefaultWorkRoot()
{
    DefaultWorkRoot root;
    root.folder = AppTempFolder();
    if (platform::MakeOwnPrivateFolder(root.folder, &root.passedOver))
        return root;
    wxString why;
    const wxString inCache = platform::CacheFolder("tmp", &why);
    root.folder = inCache.empty() ? platform::CacheFolderPath("tmp") : inCache;
    if (inCache.empty())
        root.why = root.passedOver + "; " + why;
    return root;
}
