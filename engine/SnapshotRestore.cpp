#include "engine/SnapshotRestore.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/AppConstants.h"
#include "core/ExtractZip.h"
#include "core/GuiThreadCall.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RequestPrompts.h"
#include "engine/BackupChain.h"
#include "engine/BackupHeaderCache.h"
#include "engine/BackupEngine.h"
#include "engine/BlockFile.h"
#include "engine/ChangeRecords.h"
#include "engine/ManifestFiles.h"
#include "engine/RestoreFailures.h"
#include "engine/SnapshotPaths.h"
#include "engine/TempFolderScope.h"
#include "engine/UnreadableBackups.h"
#include "engine/WorkerFailure.h"
#include "jobs/Job.h"
#include "platform/ConfinedFiles.h"
#include "platform/FileStamps.h"
#include "platform/FileSystemFlush.h"

namespace {

const wxString kMissingSnapshotText =
    "A snapshot of the file you have selected does not exist. It is possible the file did not exist at the time of "
    "the backup. It also possible it was deleted when the backup was made or was excluded from the backup "
    "altogether.";

[[noreturn]] void FailUnreadable(const wxString& archive)
{
    throw WorkerFailure(NotReadWholeLine(archive));
}

// The index of the archive's entry of the file at `relative` (native
// separators); false when it has none.
bool FindFileEntry(const ZipArchive& zip, const wxString& relative, size_t& index)
{
    // Of entries of one name the last counts, as an extraction leaves it
    // (the manifest among them: the writers write it last).
    for (size_t i = zip.Count(); i-- > 0;) {
        const StoredZipName& name = zip.Name(i);
        if (!name.isFolder && NativeZipName(name.name) == relative) {
            index = i;
            return true;
        }
    }
    return false;
}

// True when `relative` is `folder` or lies below it.
bool IsAtOrBelow(const wxString& relative, const wxString& folder)
{
    const wxString trimmed = folder.EndsWith(wxString(kPathSeparator)) ? folder.Left(folder.length() - 1) : folder;
    return !trimmed.empty() && (relative == trimmed || relative.StartsWith(trimmed + kPathSeparator));
}

// Shows a message on the GUI thread and waits until it is closed.
void TellUser(const wxString& text, const wxString& caption, RequestPrompts::Icon icon)
{
    CallOnGuiThreadAndWait(
        [text = text.Clone(), caption = caption.Clone(), icon] {
            RequestPrompts::ShowMessageWithCurrent(text, caption, icon);
            return true;
        },
        false);
}

// Copies `source` to `target` through a new file beside the target, which
// takes the target's place (a link there is replaced, not followed), with
// the mode and time of `stamp`, only when it is complete; then flushes it,
// and its name, to disk. 0, or the system's reason why it could not be
// written or may not be on the disk. The partial files of an earlier save
// cut off in the target's folder go first.
int CopyInPlaceOf(const wxString& source, const wxString& target, const platform::FileStamp& stamp)
{
    const wxString folderPath = ParentFolder(target);
    platform::RemovePartialFiles(folderPath, {});
    platform::ConfinedFolder folder;
    int error = 0;
    if (platform::ConfinedFolder::Open(folderPath, {}, 0777, folder, nullptr, &error) != platform::ConfinedResult::Ok)
        return error != 0 ? error : ENOENT;
    // Met once the folder is there, which the opening may have made.
    const platform::FileSystemFlush flush(folderPath);
    BlockFile from(source, BlockFile::Mode::Read);
    if (!from.IsOpen())
        return errno != 0 ? errno : EIO;
    platform::ConfinedNewFile to(folder, LastPathComponent(target));
    if (!to.IsOpen() || !from.ReadWhole([&to](const char* data, size_t size) { return to.Write(data, size); }) ||
        !to.SetStamp(stamp) || !to.Commit())
        return to.Error() != 0 ? to.Error() : EIO;
    const std::vector<platform::FileSystemFlush::NotFlushed> notFlushed = flush.Flush();
    return notFlushed.empty() ? 0 : notFlushed.front().error;
}

}  // namespace

SnapshotRestore::SnapshotRestore(const wxString& backupType, const wxString& filePath, const wxString& zipPath,
                                 Job* job)
    : backupType(backupType.Clone()), filePath(filePath.Clone()), zipPath(zipPath.Clone()), job(job)
{
    const wxString source = WithTrailingBackslash(LexicallyNormalPath(job->GetSource()));
    const wxString file = LexicallyNormalPath(filePath);
    if (FolderHoldsPath(source, file) && !file.EndsWith(wxString(kPathSeparator)))
        relativePath = RelativePath(source, file);
}

wxString SnapshotRestore::SaveFilter(const wxString& filePath)
{
    const wxString ext = wxFileName(filePath).GetExt();
    // A filter of no extension would make the dialog add a dot to the name.
    if (ext.empty())
        return "All files (*)|*";
    return wxString::Format("%s files (*%s)|*%s", ext.Upper(), "." + ext, "." + ext);
}

wxString SnapshotRestore::SaveTitle(const wxString& filePath)
{
    return wxString::Format("Select a location to save \"%s\" to: ", wxFileName(filePath).GetFullName());
}

// A failure shows in the status line too.
SnapshotRestore::Outcome SnapshotRestore::Run()
try {
    if (backupType != kFullType && backupType != kDifferentialType && backupType != kIncrementalType)
        return Outcome::UnknownKind;
    TempFolderScope scope;
    const wxString folder = scope.GetPathOrFail("Snapshot restore");
    Rebuild(folder);
    wxString rebuilt;
    if (!JoinInside(folder, relativePath, rebuilt) || !wxFileExists(rebuilt))
        return Outcome::Missing;

    const wxString title = SaveTitle(filePath);
    const wxString filter = SaveFilter(filePath);
    const wxString target = CallOnGuiThreadAndWait(
        [title, file = filePath, filter] { return RequestPrompts::ChooseSaveLocationWithCurrent(title, file, filter); },
        wxString());
    if (target.empty())
        return Outcome::SaveCanceled;
    if (const int error = CopyInPlaceOf(rebuilt, target, recordedStamp)) {
        const wxString line = wxString::Format("The snapshot could not be saved to \"%s\": %s.", target,
                                               wxString::FromUTF8(std::strerror(error)));
        Logger* logger = Manager::Instance()->GetLogger();
        logger->Log(line, job);
        logger->SetStatusText(line, job);
        notSavedLine = line;
        return Outcome::NotSaved;
    }
    savedTo = target;
    return Outcome::Saved;
} catch (const WorkerFailure& failure) {
    ShowFailureInStatusLine(failure, *job);
    throw;
}

void SnapshotRestore::TellEnd(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Saved:
        TellUser(wxString::Format("Snapshot restored successfully: \"%s\"", savedTo), "Snapshot Restore Complete!",
                 RequestPrompts::Icon::Information);
        return;
    case Outcome::Missing:
        TellUser(kMissingSnapshotText, "Quorvel", RequestPrompts::Icon::Information);
        return;
    case Outcome::NotSaved:
        TellUser(notSavedLine, "Quorvel", RequestPrompts::Icon::Error);
        return;
    case Outcome::SaveCanceled:
    case Outcome::UnknownKind:
        return;
    }
}

void SnapshotRestore::Rebuild(const wxString& folder)
{
    if (relativePath.empty())
        throw WorkerFailure(
            wxString::Format("The file \"%s\" does not lie inside the job's source folder \"%s\".", filePath,
                             job->GetSource()));
    const std::vector<wxString> chain = ResolveChain();
    ExtractFile(chain.front(), folder, relativePath, &recordedStamp);
    for (size_t i = 1; i < chain.size(); ++i)
        ApplyStep(chain[i], folder);
}

std::vector<wxString> SnapshotRestore::ResolveChain() const
{
    if (IsNotThere(zipPath))
        throw WorkerFailure(
            wxString::Format("%s backup: \"%s\" missing. Snapshot Restore Failed.", backupType, zipPath));
    if (backupType == kFullType)
        return {zipPath};
    const ChainWalk walk(*job, zipPath);
    std::vector<wxString> newestFirst{zipPath};
    std::set<std::string> visited{CanonicalPath(zipPath)};
    // Each step's header read once: as a parent, then for its own parent.
    BackupHeaderCache headers;
    while (true) {
        boost::this_thread::interruption_point();
        const wxString& current = newestFirst.back();
        const wxString recorded = headers.Of(current).parent;
        // A lookup that found nothing: the archive may not be readable at
        // all, or not whole.
        if (recorded.empty())
            FailIfBackupNotReadWhole(current, headers.Of(current));
        const wxString parent = walk.ResolveParent(recorded, current);
        if (parent.empty()) {
            walk.FailIfParentCannotBeLookedAt(recorded, current);
            throw WorkerFailure(wxString::Format("Parent backup: \"%s\" missing. Snapshot Restore Failed.", recorded));
        }
        if (!visited.insert(CanonicalPath(parent)).second || newestFirst.size() >= kLongestChain)
            throw WorkerFailure(wxString::Format("The chain of backups leads back to \"%s\" again.", parent));
        newestFirst.push_back(parent);
        const wxString parentType = headers.Of(parent).type;
        if (parentType == kFullType)
            return std::vector<wxString>(newestFirst.rbegin(), newestFirst.rend());
        if (!IsChangesType(parentType)) {
            FailIfBackupNotReadWhole(parent, headers.Of(parent));
            throw WorkerFailure(wxString::Format("The kind of the backup \"%s\" is not known. Snapshot Restore Failed.",
                                                 parent));
        }
    }
}

bool SnapshotRestore::ExtractFile(const wxString& archive, const wxString& folder, const wxString& relative,
                                  platform::FileStamp* stamp)
{
    const ZipArchive zip(archive);
    return ExtractFile(zip, archive, folder, relative, stamp);
}

bool SnapshotRestore::ExtractFile(const ZipArchive& zip, const wxString& archive, const wxString& folder,
                                  const wxString& relative, platform::FileStamp* stamp)
{
    wxLogNull quiet;
    if (!zip.IsOk())
        throw WorkerFailure(ArchiveNotReadLine(zip, archive));
    size_t i = 0;
    if (!FindFileEntry(zip, relative, i))
        return false;
    boost::this_thread::interruption_point();
    const ZipEntryResult result = zip.Extract(i, folder);
    if (result == ZipEntryOutcome::NotWritten)
        throw WorkerFailure(WriteProblem(folder, WithTrailingBackslash(folder) + relative, false, result.error));
    if (result != ZipEntryOutcome::Written)
        FailUnreadable(archive);
    if (stamp)
        *stamp = zip.Stamp(i);
    return true;
}

ChangeRecords SnapshotRestore::RecordsOfFile(const ChangeRecords& all) const
{
    ChangeRecords mine;
    for (const auto& patch : all.patches) {
        if (patch.first == relativePath)
            mine.patches.push_back(patch);
    }
    for (const auto& addition : all.fileAdditions) {
        if (addition.second == relativePath)
            mine.fileAdditions.push_back(addition);
    }
    for (const wxString& file : all.fileDeletions) {
        if (file == relativePath)
            mine.fileDeletions.push_back(file);
    }
    // A deleted folder takes the file with it.
    for (const wxString& folder : all.folderDeletions) {
        if (IsAtOrBelow(relativePath, folder) && mine.fileDeletions.empty())
            mine.fileDeletions.push_back(relativePath);
    }
    return mine;
}

void SnapshotRestore::ApplyStep(const wxString& archive, const wxString& folder)
{
    const ZipArchive zip(archive);
    ChangeRecords records;
    {
        TempFolderScope manifestScope;
        const wxString manifestFolder = manifestScope.GetPathOrFail("Snapshot restore");
        ChangeRecords all;
        if (!ExtractFile(zip, archive, manifestFolder, AppConstants::InfoFileName) ||
            !ReadManifestFile(WithTrailingBackslash(manifestFolder) + AppConstants::InfoFileName, nullptr, &all))
            FailUnreadable(archive);
        records = RecordsOfFile(all);
    }
    if (records.patches.empty() && records.fileAdditions.empty() && records.fileDeletions.empty())
        return;  // the step left the file as it was
    TempFolderScope archiveScope;
    const wxString work = archiveScope.GetPathOrFail("Snapshot restore");
    const ZipExtraction extraction = ExtractZipLogged(archive, work, *job);
    if (extraction.ReadFailed())
        FailUnreadable(archive);
    // What could not be written, or applied, was named with the reason; the
    // archive read whole.
    if (!extraction.Complete() || !BackupEngine::ApplyChangeRecords(records, work, folder, *job, false))
        throw WorkerFailure(wxString());
    // A patch record, applied after an addition, carries the file's newest
    // mode and time; an added file's copy carries its own.
    const wxString stamped = !records.patches.empty()         ? records.patches.back().second
                             : !records.fileAdditions.empty() ? records.fileAdditions.back().first
                                                              : wxString();
    if (stamped.empty())
        return;
    size_t entry = 0;
    if (!FindFileEntry(zip, stamped, entry))
        FailUnreadable(archive);
    recordedStamp = zip.Stamp(entry);
}
