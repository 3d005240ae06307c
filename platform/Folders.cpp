#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "platform/ExactFileNames.h"

namespace platform {

namespace {

wxString FromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value ? wxString(value, *wxConvFileName) : wxString();
}

wxString WithSeparator(wxString folder)
{
    if (!folder.empty() && !folder.EndsWith(wxFILE_SEP_PATH))
        folder += wxFILE_SEP_PATH;
    return folder;
}

// The names in the open folder `fd` but "." and ".."; false when it cannot
// be read.
bool EntryNames(int fd, std::vector<std::string>& names)
{
    const int listed = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return false;
    }
    // The copy shares its position with `fd`, which an earlier listing may
    // have left at the end.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    return true;
}

// Gives the user's own entry `name` inside `parent`, when it is of the kind
// `kind` (S_IFDIR, S_IFREG), the mode `change` makes of its mode. The entry
// is reached without following a link and need not be readable. False when
// it is no such entry or its mode cannot be set.
bool ChangeOwnModeAt(int parent, const std::string& name, mode_t kind, mode_t (*change)(mode_t mode))
{
    const int fd = ::openat(parent, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
    bool changed = ::fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == kind && info.st_uid == ::geteuid();
    // An entry that has the mode already is left untouched, its change time too.
    const mode_t mode = info.st_mode & 07777;
    if (changed && change(mode) != mode)
        changed = ::chmod(viaDescriptor.c_str(), change(mode)) == 0;
    ::close(fd);
    return changed;
}

// Gives the owner every right on the user's own folder `name` inside
// `parent`, which it may not even read; a link is never followed.
bool OpenToOwner(int parent, const std::string& name)
{
    return ChangeOwnModeAt(parent, name, S_IFDIR, [](mode_t mode) { return mode | S_IRWXU; });
}

bool RemoveEntryAt(int parent, const std::string& name, std::optional<dev_t> device);

// Removes what the open folder `fd` holds (RemoveEntryAt for each entry)
// when the folder lies on `device` (when given; its entries are kept to the
// folder's own file system); false when it does not or cannot be examined.
bool RemoveContentAt(int fd, std::optional<dev_t> device)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || (device && info.st_dev != *device))
        return false;
    // A folder of the user's that a restore gave a mode without the owner's
    // write or search bit is opened to its owner, to be emptied.
    constexpr mode_t kOwnerAll = S_IRWXU;
    if ((info.st_mode & kOwnerAll) != kOwnerAll && info.st_uid == ::geteuid())
        ::fchmod(fd, (info.st_mode & 07777) | kOwnerAll);
    std::vector<std::string> names;
    if (EntryNames(fd, names)) {
        for (const std::string& entry : names)
            RemoveEntryAt(fd, entry, info.st_dev);
    }
    return true;
}

// Removes `name` from the open folder `parent`: a folder with everything in
// it, a link as a link (its target untouched), anything else as it is. Each
// folder is opened from its parent without following a link, so nothing
// swapped in meanwhile leads elsewhere; a folder on another file system than
// `device` (when given; else that of the folder removed) is left. True when
// the entry is gone.
bool RemoveEntryAt(int parent, const std::string& name, std::optional<dev_t> device)
{
    if (::unlinkat(parent, name.c_str(), 0) == 0)
        return true;
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && OpenToOwner(parent, name))
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool onDevice = RemoveContentAt(fd, device);
    ::close(fd);
    return onDevice && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

namespace {

// An XDG base folder: the variable's absolute path, else `fallback` below
// the home folder.
wxString XdgHome(const char* variable, const char* fallback)
{
    wxString base = FromEnvironment(variable);
    if (base.empty() || !wxIsAbsolutePath(base))
        base = WithSeparator(FromEnvironment("HOME")) + fallback;
    return WithSeparator(base);
}

// XDG_RUNTIME_DIR may hold the runtime folder when it is an absolute path to
// a folder of this user that no one else can write.
bool IsUsableRuntimeBase(const wxString& path)
{
    struct stat info {};
    return !path.empty() && wxIsAbsolutePath(path) && ::stat(path.fn_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The runtime folder and, where it lies in the cache folder, the program's
// own folder there that holds it and is kept private as well.
struct RuntimeLocation {
    wxString folder;
    wxString privateParent;
};

// The program's own folder in the user's cache folder, which holds the
// folders the program keeps there.
wxString ProgramCacheFolder()
{
    return XdgHome("XDG_CACHE_HOME", ".cache") + "quorvel";
}

RuntimeLocation LocateRuntimeFolder()
{
    const wxString runtime = FromEnvironment("XDG_RUNTIME_DIR");
    if (IsUsableRuntimeBase(runtime))
        return {WithSeparator(runtime) + "quorvel", wxString()};
    const wxString own = ProgramCacheFolder();
    return {own + wxFILE_SEP_PATH + "run", own};
}

// The first entry on the way to `path` (its own place included) that is
// there but no folder, links followed; empty when there is none.
wxString EntryInTheWay(const wxString& path)
{
    const std::string native(path.fn_str());
    for (size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
        const std::string entry = native.substr(0, slash);
        struct stat info {};
        if (!entry.empty() && entry.back() != '/') {
            if (::stat(entry.c_str(), &info) != 0)
                return wxString();
            if (!S_ISDIR(info.st_mode))
                return NameOfBytes(entry);
        }
        if (slash == std::string::npos)
            return wxString();
    }
}

// Why the entry at `path` cannot be the user's private folder, judged
// without following a link and before it is opened: a folder of another
// user may not even open for this one. Empty when it can.
wxString WhyNotOwnFolder(const wxString& path)
{
    struct stat info {};
    if (::lstat(path.fn_str(), &info) != 0) {
        const int error = errno;
        return WhyNoFolderAt(path, error, wxString::Format("cannot examine %s: %s", path, std::strerror(error)));
    }
    if (S_ISLNK(info.st_mode))
        return path + " is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return path + " is not a folder";
    if (info.st_uid != ::getuid())
        return path + " belongs to another user";
    return wxString();
}

// Why the folder at `path` could not be opened without following a link.
wxString WhyNotOpened(const wxString& path, int error)
{
    if (error == ELOOP)
        return path + " is a symbolic link";
    if (error == ENOTDIR)
        return path + " is not a folder";
    return wxString::Format("cannot open %s: %s", path, std::strerror(error));
}

// Removes the entries of the open folder `fd` (at `path`) that another user
// owns; false when one of them is left.
bool RemoveEntriesOfOtherUsers(int fd, const wxString& path, wxString& why)
{
    std::vector<std::string> names;
    if (!EntryNames(fd, names)) {
        why = "cannot read " + path;
        return false;
    }
    std::vector<std::string> foreign;
    for (const std::string& name : names) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_uid != ::getuid())
            foreign.push_back(name);
    }
    // Removed from the folder held open: the other user, who may hold a
    // folder inside open, cannot turn it into a way to the user's own files.
    for (const std::string& name : foreign) {
        if (!RemoveEntryAt(fd, name, std::nullopt)) {
            why = WithSeparator(path) + wxString(name.c_str(), *wxConvFileName) +
                  " belongs to another user and cannot be removed";
            return false;
        }
    }
    return true;
}

// What is done to the user's own folder found in place of a private one.
enum class OwnFolder {
    TakenAsItIs,
    // Made 0700 when open to group or others.
    Tightened,
    // Tightened, and what other users own in it removed.
    TightenedAndCleared,
};

// Makes the folder 0700 when missing (and its missing parents), refuses a
// link, a non-folder and a folder of another user, and treats the user's
// own folder as `own` says.
bool MakePrivateFolder(const wxString& path, OwnFolder own, wxString& why)
{
    wxString folder = path;
    while (folder.length() > 1 && folder.EndsWith(wxFILE_SEP_PATH))
        folder.RemoveLast();
    const wxString parent = wxFileName(folder).GetPath();
    if (!parent.empty() && !MakeFoldersOrSayWhy(parent, 0700, &why))
        return false;
    const wxScopedCharBuffer native = folder.fn_str();
    if (::mkdir(native, 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        why = WhyNoFolderAt(folder, error, wxString::Format("cannot create %s: %s", folder, std::strerror(error)));
        return false;
    }
    why = WhyNotOwnFolder(folder);
    if (!why.empty() || own == OwnFolder::TakenAsItIs)
        return why.empty();
    const int fd = ::open(native, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = WhyNotOpened(folder, errno);
        return false;
    }
    struct stat info {};
    bool usable = false;
    if (::fstat(fd, &info) != 0)
        why = "cannot examine " + folder;
    else if (info.st_uid != ::getuid())
        why = folder + " belongs to another user";
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        why = wxString::Format("cannot make %s private: %s", folder, std::strerror(errno));
    else
        usable = own != OwnFolder::TightenedAndCleared || RemoveEntriesOfOtherUsers(fd, folder, why);
    ::close(fd);
    return usable;
}

// Makes the mark in the folder open at `fd`, which the caller has just
// made: only while the folder is empty, so that a folder put in its place
// meanwhile is not taken for the one made.
bool MarkNewFolderAt(int fd)
{
    std::vector<std::string> names;
    if (!EntryNames(fd, names) || !names.empty())
        return false;
    // Empty: it takes no room on a disk that the work folders may fill.
    const int mark = ::openat(fd, kOwnFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mark < 0)
        return false;
    ::close(mark);
    return true;
}

// MakePrivateFolder, with the reason of a refusal, when asked for, in `why`
// and nothing else changed there.
bool MakePrivateFolderOrSayWhy(const wxString& path, OwnFolder own, wxString* why)
{
    wxString reason;
    const bool usable = MakePrivateFolder(path, own, reason);
    if (why && !usable)
        *why = reason;
    return usable;
}

}  // namespace

wxString UserDataHome()
{
    return XdgHome("XDG_DATA_HOME", ".local/share");
}

wxString UserConfigHome()
{
    return XdgHome("XDG_CONFIG_HOME", ".config");
}

wxString SystemTempDir()
{
    wxString base = FromEnvironment("TMPDIR");
    if (base.empty() || !wxIsAbsolutePath(base))
        base = "/tmp";
    return WithSeparator(base);
}

wxString UserIdText()
{
    return wxString::Format("%lu", static_cast<unsigned long>(::getuid()));
}

wxString WorkingFolder()
{
    const wxString home = FromEnvironment("HOME");
    struct stat info {};
    if (wxIsAbsolutePath(home) && ::stat(home.fn_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return WithSeparator(home);
    return "/";
}

std::string CurrentFolderBytes()
{
    std::string folder(4096, '\0');
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE)
            return std::string();
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

bool MakeFolders(const wxString& path, int mode)
{
    return !path.empty() && (wxDirExists(path) || (MakeFoldersOrSayWhy(path, mode, nullptr) && wxDirExists(path)));
}

bool MakeFoldersOrSayWhy(const wxString& path, int mode, wxString* why)
{
    const std::string native(path.fn_str());
    for (size_t slash = native.find('/', 1);; slash = native.find('/', slash + 1)) {
        const std::string folder = native.substr(0, slash);
        if (!folder.empty() && folder.back() != '/' && ::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
            const int error = errno;
            const size_t parentEnd = folder.find_last_of('/');
            const std::string parent = parentEnd == 0 ? "/" : folder.substr(0, parentEnd);
            if (why)
                *why = WhyNoFolderAt(NameOfBytes(folder), error,
                                     wxString::Format("cannot create a folder in %s: %s", NameOfBytes(parent),
                                                      std::strerror(error)));
            return false;
        }
        if (slash == std::string::npos)
            return true;
    }
}

wxString WhyNoFolderAt(const wxString& path, int error, const wxString& otherwise)
{
    const wxString inTheWay = error == ENOTDIR ? EntryInTheWay(path) : wxString();
    return inTheWay.empty() ? otherwise : inTheWay + " is not a folder";
}

bool EnsurePrivateFolder(const wxString& path, wxString* why)
{
    return MakePrivateFolderOrSayWhy(path, OwnFolder::TakenAsItIs, why);
}

const char kOwnFolderMark[] = ".quorvel-work-folders";

bool IsMarkedFolderAt(int fd)
{
    struct stat folder {};
    struct stat mark {};
    return ::fstat(fd, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid() &&
           ::fstatat(fd, kOwnFolderMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode) &&
           mark.st_uid == ::getuid();
}

namespace {

// Why the folder open at `fd` (at `folder`) is not the program's own folder
// known by its mark; empty when it is, made private and its mark kept new.
wxString WhyNotMarkedFolder(int fd, const wxString& folder)
{
    if (!IsMarkedFolderAt(fd))
        return folder + " is a folder that Quorvel did not make";
    // Kept new at each use: a clean-up of old files in a temporary folder
    // would otherwise take the mark and leave the folder.
    ::utimensat(fd, kOwnFolderMark, nullptr, AT_SYMLINK_NOFOLLOW);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0))
        return wxString::Format("cannot make %s private: %s", folder, std::strerror(errno));
    return wxString();
}

}  // namespace

bool MakeMarkedFolder(const wxString& path, wxString* why)
{
    // One at a time: a folder another thread has just made is not taken for
    // the user's before its mark is there.
    static std::mutex making;
    std::lock_guard<std::mutex> lock(making);
    wxString reason;
    wxString folder = path;
    while (folder.length() > 1 && folder.EndsWith(wxFILE_SEP_PATH))
        folder.RemoveLast();
    const wxString parent = wxFileName(folder).GetPath();
    if (!parent.empty() && !MakeFoldersOrSayWhy(parent, 0700, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    const wxScopedCharBuffer native = folder.fn_str();
    const bool made = ::mkdir(native, 0700) == 0;
    if (!made && errno != EEXIST) {
        const int error = errno;
        reason = WhyNoFolderAt(folder, error, wxString::Format("cannot create %s: %s", folder, std::strerror(error)));
    } else {
        reason = WhyNotOwnFolder(folder);
    }
    const int fd = reason.empty() ? ::open(native, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (reason.empty() && fd < 0)
        reason = WhyNotOpened(folder, errno);
    if (fd >= 0) {
        if (made)
            MarkNewFolderAt(fd);
        reason = WhyNotMarkedFolder(fd, folder);
        ::close(fd);
    }
    if (why && !reason.empty())
        *why = reason;
    return reason.empty();
}

wxString CacheFolderPath(const wxString& name)
{
    return WithSeparator(ProgramCacheFolder() + wxFILE_SEP_PATH + name);
}

wxString CacheFolder(const wxString& name, wxString* why)
{
    wxString reason;
    const wxString own = ProgramCacheFolder();
    if (MakePrivateFolder(own, OwnFolder::Tightened, reason) &&
        MakePrivateFolder(own + wxFILE_SEP_PATH + name, OwnFolder::Tightened, reason))
        return CacheFolderPath(name);
    if (why)
        *why = reason;
    return wxString();
}

wxString RuntimeFolderPath()
{
    return WithSeparator(LocateRuntimeFolder().folder);
}

wxString RuntimeFolder(wxString* why)
{
    wxString ignored;
    if (!why)
        why = &ignored;
    const RuntimeLocation where = LocateRuntimeFolder();
    if (!where.privateParent.empty() && !MakePrivateFolder(where.privateParent, OwnFolder::Tightened, *why))
        return wxString();
    return MakePrivateFolder(where.folder, OwnFolder::TightenedAndCleared, *why) ? WithSeparator(where.folder)
                                                                                 : wxString();
}

bool MakeFolderExclusive(const wxString& path, int* error)
{
    wxString folder = path;
    while (folder.length() > 1 && folder.EndsWith(wxFILE_SEP_PATH))
        folder.RemoveLast();
    if (::mkdir(folder.fn_str(), 0700) == 0)
        return true;
    if (error)
        *error = errno;
    return false;
}

bool EmptyFolderAt(int fd)
{
    std::vector<std::string> left;
    return RemoveContentAt(fd, std::nullopt) && EntryNames(fd, left) && left.empty();
}

bool RemoveTreeWithoutFollowingLinks(const wxString& folder)
{
    wxString top = folder;
    while (top.length() > 1 && top.EndsWith(wxFILE_SEP_PATH))
        top.RemoveLast();
    const std::string native(top.fn_str());
    const size_t slash = native.rfind('/');
    const std::string parentPath = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
    const int parent = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        if (!name.empty())
            RemoveEntryAt(parent, name, std::nullopt);
        ::close(parent);
    }
    struct stat left {};
    return ::lstat(native.c_str(), &left) != 0 && errno == ENOENT;
}

}  // namespace platform
