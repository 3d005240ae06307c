/*
 * Uses flock to tell entries held by a living process from ones left behind. LockedFolder opens a
 * folder without following a link, locks it, and only then checks that the path still names it.
 * RemoveUnlockedEntries opens the parent folder and checks it is the user's own or marked when
 * asked, then reads the names through a duplicate descriptor. For each match it looks up the entry
 * by name, opens it, confirms the same device and inode, takes the lock, checks again, and removes
 * it relative to the open parent.
 */
#include "platform/FileLocks.h"

#include <cerrno>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace platform {

namespace {

std::string NativeWithoutTrailingSeparators(const wxString& path)
{
    // Trailing slashes are dropped because lstat on "link/" would follow the link, and for open
    // they would defeat O_NOFOLLOW: "/a/b//" becomes "/a/b", and "/" is kept as it is.
    std::string native(path.fn_str());
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

std::vector<std::string> NamesIn(int folder)
{
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so a copy is used
    // and the caller's folder stays open.
    const int listing = ::dup(folder);
    if (listing < 0)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    return names;
}

// Whether `name` in `folder` is still the entry `opened` describes.
bool IsStillNamed(int folder, const std::string& name, const struct stat& opened)
{
    struct stat now {};
    return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(now, opened);
}

// Removes one entry of `folder` when it is of the wanted kind and unlocked;
// the lock is held while it goes, so no living owner can take it meanwhile.
bool RemoveIfUnlocked(int folder, const std::string& name, LeftoverKind kind)
{
    const bool wantFolder = kind == LeftoverKind::Folder;
    struct stat before {};
    // AT_SYMLINK_NOFOLLOW makes a link fail both kind tests below, so no link is ever opened or
    // removed.
    if (::fstatat(folder, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (wantFolder ? !S_ISDIR(before.st_mode) : !S_ISREG(before.st_mode))
        return false;
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (wantFolder ? O_DIRECTORY : 0);
    Descriptor entry(::openat(folder, name.c_str(), flags));
    struct stat opened {};
    // Comparing the opened entry with the one looked up rejects any entry swapped in between the
    // lookup and openat.
    if (entry.get() < 0 || ::fstat(entry.get(), &opened) != 0 || !SameEntry(before, opened))
        return false;
    // What another user left is theirs to remove.
    if (opened.st_uid != ::getuid())
        return false;
    if (!TryLockExclusive(entry.get()))
        return false;
    // The lock is taken first and the name checked after it, so an entry replaced while the lock
    // was being taken is left alone.
    if (!IsStillNamed(folder, name, opened))
        return false;
    struct stat locked {};
    // The size is read under the lock, so a file that an owner wrote to before it died is not
    // taken as empty.
    if (kind == LeftoverKind::EmptyFile && (::fstat(entry.get(), &locked) != 0 || locked.st_size != 0))
        return false;
    if (!wantFolder)
        return ::unlinkat(folder, name.c_str(), 0) == 0;
    // Emptied through the folder checked, not through its name again: a
    // folder put in its place meanwhile is left as it is.
    return EmptyFolderAt(entry.get()) && IsStillNamed(folder, name, opened) &&
           ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// Whether the open folder is this user's own.
bool IsOwnFolder(int folder)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

bool TryLockExclusive(int fd)
{
    // Only EINTR retries; EWOULDBLOCK, meaning the lock is held, returns false at once.
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool IsStillAt(int fd, const wxString& path)
{
    struct stat opened {};
    struct stat named {};
    // st_nlink of 0 means the open entry was unlinked, even if a new entry now stands at the path.
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
           ::lstat(NativeWithoutTrailingSeparators(path).c_str(), &named) == 0 && SameEntry(opened, named);
}

LockedFolder::~LockedFolder()
{
    Release();
}

bool LockedFolder::Lock(const wxString& path)
{
    // Any lock already held is dropped first, so a failed Lock leaves the object unlocked.
    Release();
    const std::string native = NativeWithoutTrailingSeparators(path);
    const int opened = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0)
        return false;
    if (!TryLockExclusive(opened) || !IsStillAt(opened, path)) {
        ::close(opened);
        return false;
    }
    fd = opened;
    return true;
}

void LockedFolder::Release()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::vector<wxString> RemoveUnlockedEntries(const wxString& folder, LeftoverKind kind,
                                            const std::function<bool(const wxString& name)>& matches,
                                            LeftoverFolder where)
{
    std::vector<wxString> removed;
    const std::string native = NativeWithoutTrailingSeparators(folder);
    Descriptor dir(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0 || (where == LeftoverFolder::OwnOnly && !IsOwnFolder(dir.get())) ||
        (where == LeftoverFolder::OwnMarked && !IsMarkedFolderAt(dir.get())))
        return removed;
    for (const std::string& raw : NamesIn(dir.get())) {
        // A name that is not valid UTF-8 gives empty text and is skipped, while removal goes by
        // the raw bytes.
        const wxString name = wxString::FromUTF8(raw.c_str());
        if (name.empty() || !matches(name))
            continue;
        if (RemoveIfUnlocked(dir.get(), raw, kind))
            removed.push_back(name);
    }
    return removed;
}

}  // namespace platform
