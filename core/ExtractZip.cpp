/*
 * Unpacks a zip archive below a destination folder and turns each entry's outcome into a message.
 * ZipArchive holds the open file descriptor and the directory entries it read: all of them, only
 * the last one, or the last one a choice accepts. It reads entry data by offset. Each entry is
 * written through confined folder opens that refuse names leaving the root and links on the way. A
 * one-folder cache lets consecutive files of one folder share an open handle. ExtractZipArchive
 * makes the destination and, for restores, sets up RestoredFolders before anything is written. It
 * then removes partial files, takes the entries' results from ParallelExtract in index order,
 * tallies and reports them, and finally applies the recorded folder stamps.
 */
#include "core/ExtractZip.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>
#include <zlib.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/OpenForReading.h"
#include "core/Paths.h"
#include "core/ZipEntryReader.h"
#include "engine/ParallelDeflate.h"
#include "engine/ParallelExtract.h"
#include "platform/ConfinedFiles.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

namespace {

// Failed carries the errno the open gave; every other result needs none.
ZipEntryResult FolderResult(platform::ConfinedResult result, int error)
{
    switch (result) {
    case platform::ConfinedResult::Ok:
        return {ZipEntryOutcome::Written};
    case platform::ConfinedResult::LinkOnTheWay:
        return {ZipEntryOutcome::ThroughLink};
    case platform::ConfinedResult::NotAName:
        return {ZipEntryOutcome::Outside};
    case platform::ConfinedResult::Failed:
        break;
    }
    return {ZipEntryOutcome::NotWritten, error};
}

// The first place on the way from `root` to `target` (the target too, when
// it is to be a folder) where something other than a folder stands; empty
// when none.
wxString NoFolderOnTheWay(const wxString& root, const wxString& target, bool targetIsFolder)
{
    const wxString base = WithTrailingBackslash(root);
    if (!target.StartsWith(base))
        return wxString();
    wxString path = base;
    const std::vector<wxString> parts = platform::PathParts(target.Mid(base.length()));
    for (size_t i = 0; i < parts.size(); ++i) {
        path += parts[i];
        const bool last = i + 1 == parts.size();
        if (last && !targetIsFolder)
            break;
        struct stat info {};
        if (::lstat(NativePath(path).c_str(), &info) != 0)
            break;
        if (!S_ISDIR(info.st_mode))
            return path;
        path += kPathSeparator;
    }
    return wxString();
}

// Opens the folder `parts` below `root`, making the missing ones: for a
// restore's `restored` open to their owner alone, and noted there.
platform::ConfinedResult OpenFolderOfEntry(const wxString& root, const std::vector<wxString>& parts,
                                           platform::RestoredFolders* restored, platform::ConfinedFolder& folder,
                                           int& error)
{
    // Without a restore, folders get the plain unpacking mode; with one, they get the mode used
    // while writing, and RestoredFolders is told which part was the first made.
    if (!restored)
        return platform::ConfinedFolder::Open(root, parts, kUnpackedFolderMode, folder, nullptr, &error);
    // Starts at parts.size(); Open is passed its address to set the first part it made.
    size_t firstMade = parts.size();
    const platform::ConfinedResult result = platform::ConfinedFolder::Open(
        root, parts, platform::kFolderModeWhileWriting, folder, nullptr, &error, &firstMade);
    restored->Opened(folder, parts, firstMade);
    return result;
}

// Removes the partial files that an extraction cut off left in the folders
// that the archive's entries are unpacked into, before any is written.
void RemovePartialFilesOfEntries(const ZipArchive& archive, const wxString& root)
{
    // The set starts with the empty name (the root itself) and merges duplicates, so each folder
    // is swept once. Folder entries add themselves and file entries add their parent: "a/", "a/x"
    // and "b/y" give {"", a, b}.
    std::set<wxString> folders{wxString()};
    for (size_t i = 0; i < archive.Count(); ++i) {
        const StoredZipName stored = archive.Name(i);
        const wxString relative = NativeZipName(stored.name);
        folders.insert(stored.isFolder ? relative : ParentFolder(relative));
    }
    for (const wxString& folder : folders)
        platform::RemovePartialFiles(root, platform::PathParts(folder));
}

}  // namespace

const platform::ConfinedFolder* ZipFolderCache::Find(const wxString& wantedRoot,
                                                      const std::vector<wxString>& wantedParts) const
{
    // The cache holds a single folder; it matches only while that folder is open and both the root
    // and the parts are equal.
    return folder.IsOpen() && wantedParts == parts && wantedRoot == root ? &folder : nullptr;
}

const platform::ConfinedFolder& ZipFolderCache::Keep(const wxString& newRoot, std::vector<wxString> newParts,
                                                     platform::ConfinedFolder opened)
{
    // Replacing the folder clears written, so WroteInto is reported again for the new folder.
    root = newRoot;
    parts = std::move(newParts);
    folder = std::move(opened);
    written = false;
    return folder;
}

ZipArchive::ZipArchive(const wxString& path, ZipDirectoryPart part)
{
    fd = OpenRegularFileForReading(path, error);
    // When the open fails, error keeps its reason and no directory is read.
    if (fd < 0)
        return;
    if (part == ZipDirectoryPart::Whole) {
        directoryRead = ReadZipDirectory(fd, entries, &error);
    } else {
        ZipDirectoryEntry last;
        directoryRead = ReadLastZipEntry(fd, last, &error);
        // The whole-directory case fills entries directly; here only the last entry is kept, and
        // only when it could be read.
        if (directoryRead)
            entries.push_back(std::move(last));
    }
}

bool ZipArchive::ReadWholeDirectory()
{
    // Clearing first means a failed re-read leaves no stale entries; a file that never opened
    // returns false without reading.
    entries.clear();
    directoryRead = fd >= 0 && ReadZipDirectory(fd, entries, &error);
    return directoryRead;
}

bool ZipArchive::ReadWholeDirectoryKeeping(const EntryChoice& take)
{
    entries.clear();
    const auto keepIfTaken = [this, &take](ZipDirectoryEntry&& entry) {
        if (!take(entry.name))
            return;
        // Each accepted entry replaces the one kept before, so only the last accepted one remains:
        // with entries A, B, C and A and C accepted, entries ends as {C}.
        entries.clear();
        entries.push_back(std::move(entry));
    };
    directoryRead = fd >= 0 && VisitZipDirectory(fd, keepIfTaken, &error);
    return directoryRead;
}

ZipArchive::~ZipArchive()
{
    if (fd >= 0)
        ::close(fd);
}

StoredZipName ZipArchive::Name(size_t index) const
{
    StoredZipName stored;
    StoredNameOf(entries[index].name, stored);  // a name that is no usable text stays empty: it is refused
    return stored;
}

bool ZipArchive::ReadAt(uint64_t offset, char* data, size_t size) const
{
    while (size > 0) {
        // pread uses no shared file position, so threads may read the same descriptor at once.
        // EINTR is retried, while an error or end of file (0 bytes) before size is filled gives
        // false.
        const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

ZipEntryResult WriteFileBelow(const wxString& root, const wxString& relative, ZipFolderCache* folders,
                              platform::RestoredFolders* restored, const NewFileFill& fill)
{
    std::vector<wxString> parts = platform::PathParts(relative);
    // A relative name with no parts has no file name to write and is refused as outside.
    if (parts.empty())
        return {ZipEntryOutcome::Outside};
    const wxString name = parts.back();
    parts.pop_back();
    // A folder opened for an earlier file was reached without following a
    // link then, and unpacking never replaces a folder.
    const platform::ConfinedFolder* folder = folders ? folders->Find(root, parts) : nullptr;
    platform::ConfinedFolder opened;
    if (!folder) {
        int error = 0;
        const platform::ConfinedResult result = OpenFolderOfEntry(root, parts, restored, opened, error);
        if (result != platform::ConfinedResult::Ok)
            return FolderResult(result, error);
        // folder points either into the cache or at opened, which lives until this function
        // returns.
        folder = folders ? &folders->Keep(root, parts, std::move(opened)) : &opened;
    }
    platform::ConfinedNewFile out(*folder, name);
    if (!out.IsOpen())
        return {ZipEntryOutcome::NotWritten, out.Error()};
    const ZipEntryResult filled = fill(out);
    // A fill that did not write everything returns before Commit, so the new file never takes its
    // name.
    if (filled != ZipEntryOutcome::Written)
        return filled;
    if (!restored)
        return out.Commit() ? ZipEntryResult(ZipEntryOutcome::Written)
                            : ZipEntryResult(ZipEntryOutcome::NotWritten, out.Error());
    wxString sameName;
    if (!restored->CommitFile(*folder, relative, out, sameName))
        return {ZipEntryOutcome::NotWritten, sameName.empty() ? out.Error() : EEXIST, sameName};
    // Once for each folder a thread keeps open.
    if (!folders || !folders->WrittenInto()) {
        // Without a cache this runs for every file; with one, only for the first file written into
        // each cached folder.
        restored->WroteInto(parts);
        if (folders)
            folders->SetWrittenInto();
    }
    return {ZipEntryOutcome::Written};
}

ZipEntryResult ZipArchive::ExtractFolder(const ZipDirectoryEntry& entry, const wxString& root,
                                         const wxString& relative, platform::RestoredFolders* restored) const
{
    platform::ConfinedFolder folder;
    int error = 0;
    // The reason is read once the folder was tried.
    const platform::ConfinedResult opened =
        OpenFolderOfEntry(root, platform::PathParts(relative), restored, folder, error);
    const ZipEntryResult result = FolderResult(opened, error);
    // A folder unpacked for the program's own work keeps the mode it was
    // made with: one its owner may not write into would take no files.
    if (result == ZipEntryOutcome::Written && restored)
        restored->Record(relative, StampOfEntry(entry));
    return result;
}

ZipEntryResult ZipArchive::Extract(size_t index, const wxString& root, const std::atomic<bool>* stop,
                                   ZipFolderCache* folders, platform::RestoredFolders* restored) const
{
    const StoredZipName stored = Name(index);
    const wxString relative = NativeZipName(stored.name);
    wxString target;
    // The joined path is used only for this check; a name that would leave root is refused before
    // any folder is opened.
    if (!JoinInside(root, relative, target))
        return {ZipEntryOutcome::Outside};
    return ExtractAs(index, root, relative, stop, folders, restored);
}

ZipEntryResult ZipArchive::ExtractAs(size_t index, const wxString& root, const wxString& relative,
                                     const std::atomic<bool>* stop, ZipFolderCache* folders,
                                     platform::RestoredFolders* restored) const
{
    const ZipDirectoryEntry& entry = entries[index];
    // An entry is a folder when its raw stored name ends in '/'.
    if (!entry.name.empty() && entry.name.back() == '/')
        return ExtractFolder(entry, root, relative, restored);
    return WriteFileBelow(root, relative, folders, restored, [&](platform::ConfinedNewFile& out) -> ZipEntryResult {
        // Each call gets its own reader over this thread's buffers; stop lets a cancel end the
        // reading.
        ZipEntryReader reader(*this, index, ZipEntryReader::ThreadBuffers(), stop);
        const char* data = nullptr;
        size_t size = 0;
        while (reader.Next(data, size)) {
            if (!out.Write(data, size))
                return {ZipEntryOutcome::NotWritten, out.Error()};
        }
        const ZipEntryOutcome read = reader.Finish();
        // A damaged or cut-off read is passed on as is, so WriteFileBelow commits nothing.
        if (read != ZipEntryOutcome::Written)
            return {read};
        // The file takes its name with the mode and time the entry records.
        out.SetStamp(StampOfEntry(entry));
        return {ZipEntryOutcome::Written};
    });
}

platform::FileStamp ZipArchive::Stamp(size_t index) const
{
    return StampOfEntry(entries[index]);
}

namespace {

// Gives the owner of each folder of the archive's folder entries that stands
// below the root of `folders` already every right it lacks, before anything
// is written into it; its recorded mode is set once everything is written.
void OpenFoldersOfEntriesToOwner(const ZipArchive& archive, platform::RestoredFolders& folders)
{
    // Called only when the destination existed before, so folders already there become writable to
    // their owner before files go in.
    for (size_t i = 0; i < archive.Count(); ++i) {
        const StoredZipName stored = archive.Name(i);
        if (stored.isFolder && !stored.name.empty())
            folders.Record(NativeZipName(stored.name), archive.Stamp(i));
    }
    folders.OpenRecordedToOwner();
}

// Notes the files the archive's entries write, before any is written.
void NoteFilesOfEntries(const ZipArchive& archive, platform::RestoredFolders& folders)
{
    // Every file is noted before the first is written, for RestoredFolders to use while
    // committing.
    for (size_t i = 0; i < archive.Count(); ++i) {
        const StoredZipName stored = archive.Name(i);
        if (!stored.isFolder && !stored.name.empty())
            folders.NoteFile(platform::BytesOfName(NativeZipName(stored.name)));
    }
}

}  // namespace

ZipExtraction ExtractZipArchive(ZipArchive& archive, const wxString& destination, const ZipEntryReport& report,
                                bool stampFolders, const platform::RestoredRoot& restoredRoot)
{
    ZipExtraction extraction;
    const wxString root = WithTrailingBackslash(destination);
    // Taken before MakeFolders, so it says whether the destination existed already.
    const bool filled = wxDirExists(root);
    extraction.archiveRead = archive.IsOk();
    if (root.empty() || !platform::MakeFolders(root, kUnpackedFolderMode)) {
        // An empty root, or a failure that set no errno, is reported as ENOENT.
        extraction.destinationError = root.empty() || errno == 0 ? ENOENT : errno;
        return extraction;
    }
    // A cancel before the first entry writes nothing.
    boost::this_thread::interruption_point();
    std::unique_ptr<platform::RestoredFolders> folders;
    // Set-up order: record the root, note the files, then open existing folders; it all happens
    // before RemovePartialFilesOfEntries and any write.
    if (stampFolders) {
        folders = std::make_unique<platform::RestoredFolders>(root);
        folders->RecordRoot(restoredRoot);
        NoteFilesOfEntries(archive, *folders);
        if (filled)
            OpenFoldersOfEntriesToOwner(archive, *folders);
    }
    RemovePartialFilesOfEntries(archive, root);
    ParallelExtract unpacked(archive, root, DeflateThreadCount(), nullptr, folders.get());
    for (size_t i = 0; i < archive.Count(); ++i) {
        // interruption_point throws when this thread is interrupted, ending extraction between
        // entries.
        boost::this_thread::interruption_point();
        // Results are taken in index order, so report sees entries in archive order whatever order
        // the threads finished in.
        const ZipEntryResult result = unpacked.Take(i);
        const StoredZipName stored = archive.Name(i);
        const wxString& name = stored.shown;
        switch (result.outcome) {
        case ZipEntryOutcome::Written:
            // filesWritten counts files only; folders made are not counted.
            if (!stored.isFolder)
                ++extraction.filesWritten;
            break;
        case ZipEntryOutcome::Outside:
        case ZipEntryOutcome::ThroughLink:
            extraction.refused.push_back(name);
            break;
        case ZipEntryOutcome::Damaged:
            extraction.damaged.push_back(name);
            break;
        case ZipEntryOutcome::NotWritten:
            extraction.notWritten.push_back(name);
            break;
        case ZipEntryOutcome::Skipped:
            break;
        }
        if (report)
            report(i, stored, result);
    }
    if (folders)
        extraction.notStamped = folders->Apply();
    return extraction;
}

wxString ZipEntryProblem(const StoredZipName& entry, const ZipEntryResult& result, const wxString& root)
{
    const wxString& name = entry.shown;
    // Written and Skipped entries give empty text, which callers treat as no problem.
    switch (result.outcome) {
    case ZipEntryOutcome::Written:
    case ZipEntryOutcome::Skipped:
        break;
    case ZipEntryOutcome::Outside:
        return wxString::Format("Refused archive entry \"%s\": it would be written outside \"%s\".", name, root);
    case ZipEntryOutcome::ThroughLink:
        return wxString::Format(
            "Refused archive entry \"%s\": one of its folders in \"%s\" is a symbolic link, which is not followed.",
            name, root);
    case ZipEntryOutcome::Damaged:
        return wxString::Format("Damaged archive entry \"%s\": its data could not be read whole; it was not unpacked.",
                                name);
    case ZipEntryOutcome::NotWritten:
        if (!entry.isFolder)
            return FileNotWrittenProblem(root, WithTrailingBackslash(root) + NativeZipName(entry.name), result);
        return WriteProblem(root, WithTrailingBackslash(root) + NativeZipName(entry.name), true, result.error);
    }
    return wxString();
}

wxString FileNotWrittenProblem(const wxString& root, const wxString& target, const ZipEntryResult& result)
{
    // A refusal for a name clash carries the other entry's name; any other failure is described by
    // its error.
    if (result.sameNameAs.empty())
        return WriteProblem(root, target, false, result.error);
    return wxString::Format("File \"%s\" was not written: \"%s\" of the backup has the same name on this drive.",
                            target, WithTrailingBackslash(root) + result.sameNameAs);
}

wxString WriteProblem(const wxString& root, const wxString& target, bool isFolder, int error)
{
    const wxString what = isFolder ? "Folder" : "File";
    // EISDIR on a file means a folder stands where the file should be.
    if (error == EISDIR && !isFolder)
        return wxString::Format("File \"%s\" was not written: a folder of that name is in its place.", target);
    if (error == ENOTDIR || error == EEXIST) {
        const wxString blocking = NoFolderOnTheWay(root, target, isFolder);
        // The blocker can equal the target only when the target is a folder, since the last part
        // of a file target is never examined: folder /r/a where /r/a is a file gives the "not
        // made" text.
        if (blocking == target)
            return wxString::Format("Folder \"%s\" was not made: a file of that name is in its place.", target);
        if (!blocking.empty())
            return wxString::Format("%s \"%s\" was not written: \"%s\" is a file, not a folder.", what, target,
                                    blocking);
    }
    // No error number leaves only the plain text.
    if (error == 0)
        return wxString::Format("%s \"%s\" could not be written.", what, target);
    return wxString::Format("%s \"%s\" could not be written: %s.", what, target,
                            wxString::FromUTF8(std::strerror(error)));
}

bool ExtractZip(const wxString& zipPath, const wxString& destination, std::vector<wxString>* refused)
{
    ZipArchive archive(zipPath);
    const ZipExtraction extraction = ExtractZipArchive(archive, destination);
    if (refused)
        refused->insert(refused->end(), extraction.refused.begin(), extraction.refused.end());
    return extraction.Complete();
}

ZipExtraction ExtractZipLogged(const wxString& zipPath, const wxString& destination, const Job& job)
{
    ZipArchive archive(zipPath);
    const wxString root = WithTrailingBackslash(destination);
    Logger* logger = Manager::Instance()->GetLogger();
    const ZipExtraction extraction = ExtractZipArchive(
        archive, root,
        [&](size_t, const StoredZipName& entry, const ZipEntryResult& result) {
            const wxString problem = ZipEntryProblem(entry, result, root);
            if (!problem.empty())
                logger->Log(problem, &job);
        },
        false);
    if (extraction.destinationError != 0)
        logger->Log(WriteProblem(root, root, true, extraction.destinationError), &job);
    return extraction;
}
