/*
 * Sweeps what interrupted backups and restores leave behind. In each backup folder it removes
 * unlocked partial archive files and unlocked empty files that bear archive names, then removes
 * unlocked work folders in the work root, collecting each removed entry as a full path. It also
 * derives a job's backup folder from its destination and title.
 */
#include "engine/LeftoverCleanup.h"

#include <wx/filefn.h>
#include <wx/regex.h>

#include "core/Paths.h"
#include "core/WorkFolder.h"
#include "engine/UnreadableBackups.h"
#include "jobs/Job.h"
#include "platform/FileLocks.h"

namespace {

bool IsPartialArchiveName(const wxString& name)
{
    // Compiled once; it matches "a.zip.partial-Ab12Cd", but not ".zip.partial-Ab12Cd" (nothing
    // before it) nor a seven-character suffix.
    static const wxRegEx partial("^.+\\.zip\\.partial-[A-Za-z0-9]{6}$", wxRE_ADVANCED);
    return partial.Matches(name);
}

void AddRemoved(const wxString& folder, const std::vector<wxString>& names, std::vector<wxString>& removed)
{
    for (const wxString& name : names)
        removed.push_back(folder + name);
}

}  // namespace

std::vector<wxString> RemoveLeftovers(const std::vector<wxString>& backupFolders, const wxString& workRoot,
                                      bool markedWorkRoot)
{
    std::vector<wxString> removed;
    for (const wxString& each : backupFolders) {
        // An empty entry names no folder and is skipped.
        if (each.empty())
            continue;
        const wxString folder = WithTrailingBackslash(each);
        AddRemoved(folder, platform::RemoveUnlockedEntries(folder, platform::LeftoverKind::File, IsPartialArchiveName),
                   removed);
        // An archive name reserved by a writer that a power cut ended before
        // its archive took the name, or before that reached the disk.
        AddRemoved(folder,
                   platform::RemoveUnlockedEntries(folder, platform::LeftoverKind::EmptyFile, IsBackupArchiveName),
                   removed);
    }
    if (!workRoot.empty()) {
        const wxString root = WithTrailingBackslash(workRoot);
        AddRemoved(root,
                   platform::RemoveUnlockedEntries(root, platform::LeftoverKind::Folder, IsWorkFolderName,
                                                   markedWorkRoot ? platform::LeftoverFolder::OwnMarked
                                                                  : platform::LeftoverFolder::OwnOnly),
                   removed);
    }
    return removed;
}

wxString BackupFolderOf(const Job& job)
{
    const wxString title = job.GetTitle();
    // A relative destination, or a title that is empty, a single dot or two dots, or holds a
    // separator, could name a folder outside the job's own, so no path is formed.
    if (!wxIsAbsolutePath(job.GetDestination()) || title.empty() || title == "." || title == ".." ||
        title.Contains(wxString(kPathSeparator)))
        return wxString();
    return WithTrailingBackslash(WithTrailingBackslash(job.GetDestination()) + "Quorvel" + kPathSeparator + title);
}
