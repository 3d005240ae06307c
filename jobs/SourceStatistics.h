#pragma once

// How many files a job's source folder holds and how large they are
// together. The job collection shows both; they are worked out on
// background threads (JobManager::UpdateJobStatisticsAsync and
// UpdateAllJobStatisticsAsync, defined with this file) because a large tree
// takes long to walk.
//
// The walk takes every file under the folder, hidden ones included, whatever
// the job's filters say, by the one rule for links and special files
// (platform/FileEntries.h): a link to a folder is not followed, a link to a
// file counts as that file, and FIFOs, sockets, devices and dangling links
// are left out. A folder that cannot be read adds nothing. What a job's
// backups leave out of its source (engine/LeftOutFolders.h: its own
// backups, the program's record of what runs) is not counted.

#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "engine/LeftOutFolders.h"

class Job;
class JobManager;

struct SourceStatistics {
    uint64_t size = 0;      // bytes
    int64_t fileCount = 0;
};

// Counts the files of one folder tree and adds up their sizes.
class DirFileCountTracker {
public:
    // The folders of `leftOut` are not walked.
    explicit DirFileCountTracker(const wxString& folder, const LeftOutFolders& leftOut = LeftOutFolders())
        : folder(folder), leftOut(leftOut)
    {
    }

    // Walks the tree once; the totals start again from 0 on every call.
    SourceStatistics Traverse() const;

    const wxString& GetFolder() const { return folder; }

private:
    wxString folder;
    LeftOutFolders leftOut;
};

// The totals of the folder tree; 0 and 0 for a folder that cannot be listed.
SourceStatistics CountSourceFolder(const wxString& folder, const LeftOutFolders& leftOut = LeftOutFolders());
// The totals of the job's source, without the job's own backups in it.
SourceStatistics CountJobSource(const Job& job);

// Recomputes the job's source size and file count from its source folder.
void UpdateSourceStatistics(Job& job);

// What the statistics threads count a job's source with (the job holds the
// title, source and destination); tests put their own in to see the walk's
// place between the two holds of the lock.
using SourceCounter = std::function<SourceStatistics(const Job& job)>;

// The bodies of the statistics threads, run on the calling thread. Each
// takes the titles, sources and destinations of the jobs to count under the
// job list lock, walks without it, and stores the totals under the lock
// again into every listed job that still has that title, source and
// destination; a job that left the list, or whose source or destination
// changed, meanwhile gets nothing.
// The listed jobs titled `title`:
void UpdateJobStatistics(JobManager& jobs, const wxString& title, const SourceCounter& count = CountJobSource);
// Every listed job:
void UpdateAllJobStatistics(JobManager& jobs, const SourceCounter& count = CountJobSource);
