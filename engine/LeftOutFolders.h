#pragma once

// The folders that a walk over a job's source leaves out, with everything
// below them, so that the job's backups never back themselves up:
// - the destination, when it lies inside the source;
// - the job's backup folder (<destination>/Quorvel/<title>/), when it lies
//   inside the source and not already inside the destination left out;
// - where the destination is the source itself, only its "Quorvel" folder.
// Whether a folder lies inside the source is decided on the real folders
// (links resolved, each parent known by its device and inode), never on how
// the paths are spelled, and the walk knows the folders left out by their
// device and inode too, so that no spelling of them is walked.

#include <vector>

#include <wx/string.h>

#include "platform/FileEntries.h"

class Job;

class LeftOutFolders {
public:
    // Leaves out nothing.
    LeftOutFolders() = default;
    // What a walk of `root` (the job's source, or the same folder seen
    // through a shadow copy) leaves out. Folders that do not exist leave out
    // nothing.
    LeftOutFolders(const Job& job, const wxString& root);

    bool Holds(const platform::FolderIdentity& folder) const;
    bool IsEmpty() const { return folders.empty(); }
    // The line a backup logs naming what it leaves out, each folder by its
    // path below the source; empty when it leaves out nothing.
    wxString LogLine() const;

private:
    struct Folder {
        platform::FolderIdentity identity;
        wxString shown;  // below the source, ending with the separator
        const char* why;
    };

    // Leaves out the folder at `path` when it lies below the source.
    void AddWhenInside(const wxString& path, const platform::FolderIdentity& source, const char* why);
    void Add(const wxString& path, const wxString& shown, const char* why);

    std::vector<Folder> folders;
};
