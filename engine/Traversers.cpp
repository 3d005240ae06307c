/*
 * Walks a folder tree in sorted order, feeding a wxDirTraverser as wxDir::Traverse would, while
 * classifying each entry. Entries that are not plain files or folders are reported to a skip
 * handler, and entries held by LeftOutFolders are reported to a left-out handler. FolderWalk::List
 * sorts and sorts out one folder, Visit hands the result to the traverser, and Walk recurses
 * through both. The job filters (IsFolderExcluded, IsFileExcluded) compare paths relative to the
 * walk's root with entries relative to the job's source. BasicDirTraverser and
 * BasicFolderTraverser use those filters to collect files or folders.
 */
#include "engine/Traversers.h"

#include <algorithm>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/log.h>

#include "core/Paths.h"
#include "platform/FileEntries.h"

namespace {

// Relative to the job's source; empty for an entry that does not lie below
// it, which then matches nothing.
wxString EntryBelowSource(const Job& job, const wxString& entry)
{
    const wxString source = job.GetSource();
    // With no source set, every entry yields empty text and so matches nothing.
    if (source.empty() || !entry.StartsWith(source))
        return wxString();
    return RelativePath(source, entry);
}

bool MatchesEntry(const Job& job, const std::vector<wxString>& entries, const wxString& relative)
{
    for (const wxString& entry : entries) {
        const wxString entryRelative = EntryBelowSource(job, entry);
        // An empty relative path never matches, so entries outside the source can never exclude
        // anything.
        if (!entryRelative.empty() && entryRelative == relative)
            return true;
    }
    return false;
}

// One walk: lists each folder and hands its entries to the traverser.
class FolderWalk {
public:
    FolderWalk(wxDirTraverser& traverser, const SkippedEntryHandler& onSkipped, const LeftOutFolders& leftOut,
               const LeftOutFolderHandler& onLeftOut)
        : traverser(traverser), onSkipped(onSkipped), leftOut(leftOut), onLeftOut(onLeftOut)
    {
    }

    // False when the folder could not be listed.
    bool List(const wxString& folder, std::vector<wxString>& subfolders, std::vector<wxString>& files);
    // Hands the listed entries to the traverser, descending into the
    // subfolders it accepts. False once it asked to stop.
    bool Visit(const std::vector<wxString>& subfolders, const std::vector<wxString>& files);

private:
    bool Walk(const wxString& folder);

    void Skip(const wxString& path, const wxString& reason)
    {
        if (onSkipped)
            onSkipped(path, reason);
    }

    wxDirTraverser& traverser;
    const SkippedEntryHandler& onSkipped;
    const LeftOutFolders& leftOut;
    const LeftOutFolderHandler& onLeftOut;
};

bool FolderWalk::List(const wxString& folder, std::vector<wxString>& subfolders, std::vector<wxString>& files)
{
    // The separator is added once, so each name can be appended directly to form a full path.
    const wxString base = WithTrailingBackslash(folder);
    platform::FolderListing listing = platform::ListFolder(base);
    if (!listing.opened)
        return false;
    // Sorting makes the visiting order independent of the order in which the file system lists
    // names.
    std::sort(listing.names.begin(), listing.names.end());
    for (const wxString& name : listing.names) {
        const wxString path = base + name;
        const platform::EntryInfo entry = platform::ClassifyEntry(path);
        const bool folder = entry.kind == platform::EntryKind::Folder;
        if (folder || entry.kind == platform::EntryKind::File) {
            // The check goes by the entry's identity rather than its path, so a left-out folder is
            // caught whatever path leads to it.
            if (const char* why = leftOut.WhyLeftOut(entry.identity)) {
                if (onLeftOut)
                    onLeftOut(folder ? path + kPathSeparator : path, why);
            } else {
                (folder ? subfolders : files).push_back(path);
            }
        } else {
            // Every other kind, such as a pipe or a dangling link, is reported with the reason the
            // classification gave.
            Skip(path, entry.skipReason);
            // What cannot be examined is not known to be absent: it is
            // reported as a place that could not be read.
            if (entry.kind == platform::EntryKind::Unexamined)
                traverser.OnOpenError(path);
        }
    }
    return true;
}

bool FolderWalk::Walk(const wxString& folder)
{
    std::vector<wxString> subfolders;
    std::vector<wxString> files;
    if (!List(folder, subfolders, files)) {
        Skip(folder, "it cannot be opened");
        // The traverser decides: wxDIR_STOP ends the whole walk, and anything else moves on to the
        // next sibling.
        return traverser.OnOpenError(folder) != wxDIR_STOP;
    }
    return Visit(subfolders, files);
}

bool FolderWalk::Visit(const std::vector<wxString>& subfolders, const std::vector<wxString>& files)
{
    // Each subfolder is handed over and walked completely before any of this folder's own files.
    for (const wxString& subfolder : subfolders) {
        const wxDirTraverseResult result = traverser.OnDir(subfolder);
        if (result == wxDIR_STOP)
            return false;
        // wxDIR_IGNORE skips the descent; a false from the nested walk means stop and propagates
        // up.
        if (result == wxDIR_CONTINUE && !Walk(subfolder))
            return false;
    }
    for (const wxString& file : files) {
        if (traverser.OnFile(file) == wxDIR_STOP)
            return false;
    }
    return true;
}

}  // namespace

bool IsFolderExcluded(const Job& job, const wxString& root, const wxString& folder)
{
    // The folder gets a trailing separator before it is made relative, so an excluded-folder entry
    // matches only in that same form.
    const wxString relative = RelativePath(root, WithTrailingBackslash(folder));
    return MatchesEntry(job, job.GetExcludedFolders(), relative);
}

bool IsFileExcluded(const Job& job, const wxString& root, const wxString& file)
{
    const wxString& included = job.GetIncludedFileFilter();
    // Include list first: with a non-empty include list, a file whose extension it lacks is out
    // even if no other rule names it.
    if (!included.empty() && !ExtensionInList(file, included))
        return true;
    const wxString& excluded = job.GetExcludedFileFilter();
    if (!excluded.empty() && ExtensionInList(file, excluded))
        return true;
    const std::vector<wxString>& excludedFiles = job.GetExcludedFiles();
    // Only after both extension lists pass is the exact relative path compared with the job's
    // excluded files.
    return !excludedFiles.empty() && MatchesEntry(job, excludedFiles, RelativePath(root, file));
}

bool TraverseFolder(const wxString& root, wxDirTraverser& traverser, const SkippedEntryHandler& onSkipped,
                    const LeftOutFolders& leftOut, const LeftOutFolderHandler& onLeftOut)
{
    FolderWalk walk(traverser, onSkipped, leftOut, onLeftOut);
    std::vector<wxString> subfolders;
    std::vector<wxString> files;
    // An unlistable root returns false with nothing visited; otherwise the result is true even
    // when the traverser stopped early.
    if (!walk.List(root, subfolders, files))
        return false;
    walk.Visit(subfolders, files);
    return true;
}

bool TraverseBackupSource(const wxString& root, wxDirTraverser& traverser, const LeftOutFolders& leftOut,
                          const LogLineHandler& log)
{
    const auto skipped = [&root, &log](const wxString& path, const wxString& reason) {
        // Each skipped entry is logged as soon as it is met.
        log(wxString::Format("Skipped: \"%s\" (%s).", RelativePath(root, path), reason));
    };
    wxString backups;
    const auto backupsMet = [&root, &backups](const wxString& path, const char* why) {
        // Left-out entries are gathered into one text, joined by ", ", and logged once after the
        // walk.
        backups += wxString::Format("%s\"%s\" (%s)", backups.empty() ? "" : ", ", RelativePath(root, path), why);
    };
    const bool listed = TraverseFolder(root, traverser, skipped, leftOut, backupsMet);
    if (!backups.empty())
        log("Left out of the backup: " + backups + ".");
    return listed;
}

BasicDirTraverser::BasicDirTraverser(wxArrayString* files, const Job* job, const wxString& root)
    : files(files), job(job), root(root)
{
}

wxDirTraverseResult BasicDirTraverser::OnFile(const wxString& path)
{
    // Lets a boost thread interruption end the walk here, by throwing, for each file.
    boost::this_thread::interruption_point();
    // Silences wx log messages for the duration of the filter check.
    wxLogNull silence;
    if (!IsFileExcluded(*job, root, path))
        files->Add(path);
    return wxDIR_CONTINUE;
}

wxDirTraverseResult BasicDirTraverser::OnDir(const wxString& path)
{
    boost::this_thread::interruption_point();
    // wxDIR_IGNORE keeps the walk out of the whole subtree, so nothing below an excluded folder is
    // listed.
    return IsFolderExcluded(*job, root, path) ? wxDIR_IGNORE : wxDIR_CONTINUE;
}

// Unlike BasicDirTraverser, this traverser keeps its own copy of the job, so later changes to the
// caller's job do not reach it.
BasicFolderTraverser::BasicFolderTraverser(wxArrayString* folders, const Job& job, bool applyExclusions,
                                           const wxString& root)
    : folders(folders), job(job), applyExclusions(applyExclusions), root(root)
{
}

wxDirTraverseResult BasicFolderTraverser::OnFile(const wxString&)
{
    // Files are of no interest here; the walk continues past them.
    return wxDIR_CONTINUE;
}

wxDirTraverseResult BasicFolderTraverser::OnDir(const wxString& path)
{
    boost::this_thread::interruption_point();
    // Without `applyExclusions`, every folder the walk enters is collected.
    if (applyExclusions && IsFolderExcluded(job, root, path))
        return wxDIR_IGNORE;
    folders->Add(path);
    return wxDIR_CONTINUE;
}
