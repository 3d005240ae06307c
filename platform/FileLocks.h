#pragma once

// Exclusive locks (flock) that mark a file or folder as in use by a living
// process. The lock goes with the process however it ends, so an entry
// found unlocked was left behind by a process that is gone.

#include <functional>
#include <vector>

#include <wx/string.h>

namespace platform {

// Takes the exclusive lock on an open descriptor without waiting; false
// when another open file (in this process or another) holds it.
bool TryLockExclusive(int fd);

// Whether the entry at `path` (not following a link) is still the one open
// at `fd`: neither removed nor replaced since it was opened.
bool IsStillAt(int fd, const wxString& path);

// A folder held open and locked for as long as the object holds it.
class LockedFolder {
public:
    LockedFolder() = default;
    ~LockedFolder();
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    // Opens the folder at `path` (a link is refused) and locks it. False
    // when it is gone, is no folder, or another holds its lock.
    bool Lock(const wxString& path);
    void Release();
    bool IsLocked() const { return fd >= 0; }

private:
    int fd = -1;
};

// The entries RemoveUnlockedEntries removes: regular files, only those
// that are empty, or folders with everything in them.
enum class LeftoverKind { File, EmptyFile, Folder };

// The folders RemoveUnlockedEntries looks in: any it is given, only one
// that is this user's own, or only one that is the program's own, known by
// the mark it made in it (IsMarkedFolderAt).
enum class LeftoverFolder { Any, OwnOnly, OwnMarked };

// Removes the entries directly in `folder` (never a link, and, with
// OwnOnly or OwnMarked, only when it is such a folder) of the kind whose names
// `matches` accepts, that belong to this process's user and whose lock can
// be taken. Links are never followed nor removed, nothing of another kind
// or another user's is touched, and a missing folder is no error. An entry
// is removed through what was opened and checked, never through its name
// again. Returns the names removed.
std::vector<wxString> RemoveUnlockedEntries(const wxString& folder, LeftoverKind kind,
                                            const std::function<bool(const wxString& name)>& matches,
                                            LeftoverFolder where = LeftoverFolder::Any);

}  // namespace platform
