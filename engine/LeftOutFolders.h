#pragma once

// The folders that a walk over a job's source leaves out, with everything
// below them, so that the job's backups never back themselves up:
// - the destination;
// - the job's backup folder (<destination>/Quorvel/<title>/);
// - where the destination is the source itself, only its "Quorvel" folder.
// Each is known by its device and inode, so that the walk leaves it out
// whatever path reaches it: a folder of the source, a link resolved, or a
// second mount of the same file system (a bind mount). A walk of the source
// meets them only where they lie inside it.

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

    // Why the folder is left out, as a phrase for the backup's log ("the
    // job's destination, which lies inside its source"); null when it is
    // walked.
    const char* WhyLeftOut(const platform::FolderIdentity& folder) const;
    bool Holds(const platform::FolderIdentity& folder) const { return WhyLeftOut(folder) != nullptr; }

private:
    struct Folder {
        platform::FolderIdentity identity;
        const char* why;
    };

    void Add(const wxString& path, const char* why);

    std::vector<Folder> folders;
};
