#pragma once

// Where the parent of a differential or incremental backup may be taken
// from: only a regular file (not a link) named "*.zip" in the job's backup
// folder or in the folder of the backup being restored. The path a
// manifest records is tried first; when it is gone, the archive of that
// name beside the child (a backup folder moved or mounted elsewhere).

#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

class BackupHeaderCache;
class Job;

// The kinds of backup as their manifests name them.
inline const wxString kFullType = "Full";
inline const wxString kDifferentialType = "Differential";
inline const wxString kIncrementalType = "Incremental";

// A differential or incremental backup: one restored on top of its parent.
inline bool IsChangesType(const wxString& type)
{
    return type == kDifferentialType || type == kIncrementalType;
}

// A longer chain than this is taken for a damaged one.
constexpr size_t kLongestChain = 10000;

// The path with every link and "." or ".." resolved; empty when it does
// not exist.
std::string CanonicalPath(const wxString& path);

class ChainWalk {
public:
    // `archive` is the backup being restored (or used as a reference).
    ChainWalk(const Job& job, const wxString& archive);

    bool IsAcceptable(const wxString& candidate) const;
    // The parent to use for `recorded`, the path that `child` records; empty
    // when there is none acceptable.
    wxString ResolveParent(const wxString& recorded, const wxString& child) const;
    // Where ResolveParent found none: when a path it tried could not be
    // looked at (it lies where parents are taken from, in a folder that
    // cannot be searched), fails the operation (WorkerFailure) naming that
    // path and the system's reason, as a backup that cannot be read; when a
    // folder stands at it, fails naming the folder where the backup should
    // be. Else returns: the parent is not there, or not acceptable.
    void FailIfParentCannotBeLookedAt(const wxString& recorded, const wxString& child) const;

private:
    // The paths ResolveParent tries for `recorded`, in its order.
    static std::vector<wxString> Candidates(const wxString& recorded, const wxString& child);
    bool InAllowedFolder(const wxString& candidate) const;

    std::set<std::string> allowedFolders;
};

// The archives whose restore rebuilds the state `archive` recorded: the
// full backup at the root of its chain, then every differential or
// incremental step, oldest first, ending with `archive` (alone when it is a
// full backup). Parents are taken as a restore takes them. False when the
// chain is broken; a restore of `archive` says how.
bool ArchivesOfChain(const Job& job, const wxString& archive, std::vector<wxString>& chain);
// The same, taking the archives' headers from `headers`, where a walk over
// many chains reads each archive once.
bool ArchivesOfChain(const Job& job, const wxString& archive, std::vector<wxString>& chain,
                     BackupHeaderCache& headers);
