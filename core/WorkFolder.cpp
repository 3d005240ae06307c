#include "core/WorkFolder.h"

#include <algorithm>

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
        if (!platform::MakeFolderExclusive(folder))
            continue;
        // The clean-up of another process may take a folder in the moment
        // before it is locked: then it is gone or not ours, and another
        // name is tried.
        if (lock && !lock->Lock(folder))
            continue;
        return folder + kPathSeparator;
    }
    if (why)
        *why = "cannot create a work folder in " + base;
    return wxString();
}

bool IsWorkFolderName(const wxString& name)
{
    return name.length() == kWorkFolderNameLength &&
           std::all_of(name.begin(), name.end(), [](wxUniChar c) { return c >= 'a' && c <= 'z'; });
}
