#pragma once

// What a walk over a job's source leaves out, so that a backup never holds
// the job's own backups, nor the program's record of what runs on this
// machine, which would be false wherever the backup is restored:
// - the destination;
// - the job's backup folder (<destination>/Quorvel/<title>/);
// - where the destination is the source itself, only its "Quorvel" folder;
// - the program's folder of running operations' markers;
// - the program's own folders of work folders (OwnWorkRoots), not a folder
//   of the user's of the same name;
// each folder with everything below it; and
// - the lock file of the program's running copy.
// The program's settings, jobs, catalogues and logs are backed up as any
// other file. Each is known by its device and inode, so that the walk
// leaves it out whatever path reaches it: a folder of the source, a link
// resolved, or a second mount of the same file system (a bind mount). A
// walk of the source meets them only where they lie inside it.

#include <vector>

#include <wx/string.h>

#include "platform/FileEntries.h"

class Job;

class LeftOutFolders {
public:
    // Leaves out nothing.
    LeftOutFolders() = default;
    // What a walk of `root` (the job's source, or the same folder seen
    // through a shadow copy) leaves out. What does not exist leaves out
    // nothing.
    LeftOutFolders(const Job& job, const wxString& root);

    // Why the folder, or the file (a link's target for a link), is left
    // out, as a phrase for the backup's log ("the job's destination, which
    // lies inside its source"); null when it is walked.
    const char* WhyLeftOut(const platform::EntryIdentity& entry) const;
    bool Holds(const platform::EntryIdentity& entry) const { return WhyLeftOut(entry) != nullptr; }

private:
    struct Entry {
        platform::EntryIdentity identity;
        const char* why;
    };

    void AddJobsBackups(const Job& job, const platform::EntryIdentity& source);
    void AddFolder(const wxString& path, const char* why);
    void AddFile(const wxString& path, const char* why);
    void Add(const platform::EntryIdentity& identity, const char* why);

    std::vector<Entry> entries;
};
