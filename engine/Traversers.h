#pragma once

// The walk over a job's source and the job's file filters. Every backup
// selects its files through these, so that full, differential and
// incremental backups of one job hold the same files.

#include <functional>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/string.h>

#include "engine/LeftOutFolders.h"
#include "jobs/Job.h"

// True when the folder at `folder`, met by a walk that started at `root`, is
// one of the job's excluded folders. Both sides are compared as paths
// relative to their own roots (the job's source for the entries), exactly
// and case-sensitively, so the rule holds on another copy of the source too.
bool IsFolderExcluded(const Job& job, const wxString& root, const wxString& folder);

// True when the job's filters leave out the file at `file`, met by a walk
// that started at `root`: the include list of extensions (when not empty)
// misses its extension, the exclude list holds it, or it is one of the
// job's excluded files. An entry of a list that does not lie below the job's
// source matches nothing.
bool IsFileExcluded(const Job& job, const wxString& root, const wxString& file);

// Receives an entry that the walk leaves out: its path and why, as a phrase
// such as "a named pipe".
using SkippedEntryHandler = std::function<void(const wxString& path, const wxString& reason)>;

// Receives a folder that the walk does not enter, or a file it does not
// take, because LeftOutFolders holds it: its path (a folder's ending with
// the separator) and why (LeftOutFolders::WhyLeftOut).
using LeftOutFolderHandler = std::function<void(const wxString& path, const char* why)>;

// Walks the tree below `root` and hands its entries to `traverser` the way
// wxDir::Traverse does: full paths without a trailing separator, each folder
// to OnDir before its content (wxDIR_IGNORE leaves it out, wxDIR_STOP ends
// the walk), a folder's subfolders, each completely, before its own files,
// names in sorted order, hidden entries included. A folder that cannot be
// listed goes to OnOpenError and is left out, as does an entry that cannot
// be examined (its kind is not known).
//
// Only what a backup can hold is visited: a link to a folder is not
// followed, a link to a regular file counts as a file, and FIFOs, sockets,
// devices and dangling links are left out; names are taken as the file
// system holds them, whatever their bytes. Every entry left out, and every
// folder that cannot be listed, goes to `onSkipped`. The folders and files
// of `leftOut` are not visited at all, nor is anything below them, whatever
// path reaches them; each time the walk meets one it goes to `onLeftOut`.
//
// False when `root` itself cannot be listed; nothing is visited then.
bool TraverseFolder(const wxString& root, wxDirTraverser& traverser,
                    const SkippedEntryHandler& onSkipped = SkippedEntryHandler(),
                    const LeftOutFolders& leftOut = LeftOutFolders(),
                    const LeftOutFolderHandler& onLeftOut = LeftOutFolderHandler());

// Receives a line for a backup's log.
using LogLineHandler = std::function<void(const wxString& line)>;

// TraverseFolder over a job's source at `root` (or the same folder seen
// through a shadow copy) for a backup, which names in its log what the walk
// leaves out: every entry skipped as it meets it, as
// Skipped: "<path below root>" (<why>); and once the walk has ended, in one
// line, everything `leftOut` (made for the job and `root`) holds that it
// met, by its path below the root, when it met any.
bool TraverseBackupSource(const wxString& root, wxDirTraverser& traverser, const LeftOutFolders& leftOut,
                          const LogLineHandler& log);

// Collects the files of a walk that pass the job's filters.
class BasicDirTraverser : public wxDirTraverser {
public:
    // `files` receives the accepted full paths; neither it nor the job is
    // owned, and the job must not change during the walk.
    BasicDirTraverser(wxArrayString* files, const Job* job, const wxString& root);
    ~BasicDirTraverser() override = default;

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;

private:
    wxArrayString* files;
    const Job* job;
    wxString root;
};

// Collects the folders of a walk, leaving out the job's excluded folders
// (and what lies below them) when `applyExclusions` is set.
class BasicFolderTraverser : public wxDirTraverser {
public:
    BasicFolderTraverser(wxArrayString* folders, const Job& job, bool applyExclusions, const wxString& root);
    ~BasicFolderTraverser() override = default;

    wxDirTraverseResult OnFile(const wxString& path) override;
    wxDirTraverseResult OnDir(const wxString& path) override;

private:
    wxArrayString* folders;
    Job job;
    bool applyExclusions;
    wxString root;
};
