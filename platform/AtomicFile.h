#pragma once

// Changing files so that readers and a crash see either the old or the new
// content, never a mix or nothing, and so that a change the program has
// told of survives a power cut: a file is written new, flushed to disk and
// renamed into place, and the folder that holds a name added, renamed or
// removed is flushed too.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

namespace platform {

// Writes `bytes` to a new file beside `path` ("<name>.new-" and six letters
// or digits), flushes it to disk, then renames it over `path` and flushes
// the folder. On failure `path` is untouched and the new file is removed.
// `why` receives the reason of a failure. New files of earlier writes of
// `path` that never took its name (the program ended, the machine went off)
// are removed first (RemoveNewFilesLeftBeside).
bool WriteFileAtomically(const wxString& path, const std::string& bytes, wxString* why = nullptr);

// Removes from `folder` the new files that writes of its data files left
// when the program ended before they took their names: "<name>.new-" and
// six letters or digits, where `isDataFile` accepts the name, regular files
// that no write under way holds (each holds its own locked until it has its
// name). Nothing else is touched and no link is followed. For the data
// files that are written rarely or never again (a retitled job's old file),
// where the program reads or writes their folder. Returns the names
// removed.
std::vector<wxString> RemoveNewFilesLeftIn(const wxString& folder,
                                           const std::function<bool(const wxString& fileName)>& isDataFile);
// The same for the one data file at `path`.
void RemoveNewFilesLeftBeside(const wxString& path);

// Renames `replacement` over `target` in one step (same file system).
bool RenameOver(const wxString& replacement, const wxString& target);

// Gives `to` the permission bits of `from`.
bool CopyPermissions(const wxString& from, const wxString& to);

// Flushes what was written to the file open at `fd` (at `path`) to disk.
// False, with errno set, when it could not be.
bool SyncFile(int fd, const wxString& path);

// Flushes the folder's entries to disk, so that the names added, renamed
// or removed in it stay so after a power cut. As far as the file system
// can: some (network shares) cannot flush a folder, which is no failure.
void SyncFolder(const wxString& folder);
// SyncFolder of the folder that holds `path`.
void SyncFolderOf(const wxString& path);

// Renames `from` to `to` (over a file there) and flushes the folders of
// both. False, with errno set, when it could not be renamed.
bool RenameDurably(const wxString& from, const wxString& to);

// Removes the file at `path` (a link itself, never what it leads to) and
// flushes its folder. True too when nothing is there; false, with errno
// set, when it is still there.
bool RemoveFileDurably(const wxString& path);

// Sees every flush to disk made through the functions above while it
// exists, on the thread that made it, once made: the path of the file or
// folder, and whether it is a folder. For tests, which cannot cut the
// power: they check what a flush finds on disk at that moment.
class DiskSyncWatch {
public:
    using Seen = std::function<void(const wxString& path, bool folder)>;

    explicit DiskSyncWatch(Seen seen);
    ~DiskSyncWatch();
    DiskSyncWatch(const DiskSyncWatch&) = delete;
    DiskSyncWatch& operator=(const DiskSyncWatch&) = delete;

private:
    std::shared_ptr<const Seen> seen;
};

}  // namespace platform
