#include "core/WorkFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Format.h"
#include "core/Paths.h"
#include "platform/FileLocks.h"
#include "platform/Folders.h"

namespace {

constexpr int kWorkFolderNameLength = 20;

// The folder at `base` opened without following a link, when it is the
// user's own; -1 otherwise, with the reason in `why`.
int OpenOwnFolder(const wxString& base, wxString* why)
{
    const wxString folder = WithoutTrailingSeparator(base);
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::getuid())
        return fd;
    if (why)
        *why = fd < 0 ? wxString::Format("cannot open %s: %s", folder, std::strerror(errno))
                      : folder + " belongs to another user";
    if (fd >= 0)
        ::close(fd);
    return -1;
}

}  // namespace

wxString CreateWorkFolder(const wxString& root, wxString* why, platform::LockedFolder* lock)
{
    const wxString base = WithTrailingBackslash(root);
    if (!platform::EnsurePrivateFolder(base, why))
        return wxString();
    // Each work folder is made in the folder checked, held open: the way to
    // it cannot be turned meanwhile into a folder of someone else's.
    const int parent = OpenOwnFolder(base, why);
    if (parent < 0)
        return wxString();
    wxString made;
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
        const wxString name = RandomLetters(kWorkFolderNameLength);
        if (::mkdirat(parent, name.fn_str(), 0700) != 0) {
            // Only a name already taken is worth another try.
            if (errno == EEXIST)
                continue;
            if (why)
                *why = wxString::Format("cannot create a folder in %s: %s", base, std::strerror(errno));
            break;
        }
        // The clean-up of another process may take a folder in the moment
        // before it is locked: then it is gone or not ours, and another
        // name is tried.
        if (lock && !lock->Lock(base + name))
            continue;
        made = base + name + kPathSeparator;
    }
    ::close(parent);
    if (made.empty() && why && why->empty())
        *why = "no new folder could be made in " + base;
    return made;
}

bool IsWorkFolderName(const wxString& name)
{
    return name.length() == kWorkFolderNameLength &&
           std::all_of(name.begin(), name.end(), [](wxUniChar c) { return c >= 'a' && c <= 'z'; });
}

std::vector<WorkRootPlace> WorkRootPlaces(const wxString& chosen)
{
    std::vector<WorkRootPlace> places{{AppTempFolder(), true}, {platform::CacheFolderPath("tmp"), false}};
    if (!chosen.empty())
        places.push_back({OwnTempFolderIn(chosen), true});
    return places;
}

wxString WorkRootInChosenFolder(const wxString& chosen, wxString* why)
{
    const wxString folder = OwnTempFolderIn(chosen);
    platform::MakeMarkedFolder(folder, why);
    return folder;
}

DefaultWorkRoot FindDefaultWorkRoot()
{
    DefaultWorkRoot root;
    root.folder = AppTempFolder();
    if (platform::MakeMarkedFolder(root.folder, &root.passedOver))
        return root;
    wxString why;
    const wxString inCache = platform::CacheFolder("tmp", &why);
    root.folder = inCache.empty() ? platform::CacheFolderPath("tmp") : inCache;
    if (inCache.empty())
        root.why = root.passedOver + "; " + why;
    return root;
}

std::vector<wxString> OwnWorkRoots(const wxString& chosen)
{
    std::vector<wxString> own;
    for (const WorkRootPlace& place : WorkRootPlaces(chosen)) {
        const int fd = OpenOwnFolder(place.folder, nullptr);
        if (fd < 0)
            continue;
        const bool isOwn = !place.marked || platform::IsMarkedFolderAt(fd);
        ::close(fd);
        if (isOwn)
            own.push_back(place.folder);
    }
    return own;
}
