#include "core/WorkFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/Format.h"
#include "core/Paths.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"

namespace {

constexpr int kWorkFolderNameLength = 20;

}  // namespace

wxString CreateWorkFolder(const wxString& root, wxString* why, platform::LockedFolder* lock)
{
    const wxString base = WithTrailingBackslash(root);
    if (!platform::EnsurePrivateFolder(base, why))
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

std::vector<wxString> WorkRootPlaces(const wxString& chosen)
{
    std::vector<wxString> places{AppTempFolder(), platform::CacheFolderPath("tmp")};
    if (!chosen.empty())
        places.push_back(OwnTempFolderIn(chosen));
    return places;
}

wxString WorkRootInChosenFolder(const wxString& chosen, wxString* why)
{
    const wxString folder = OwnTempFolderIn(chosen);
    platform::MakeOwnPrivateFolder(folder, why);
    return folder;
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
