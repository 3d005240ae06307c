// The restore of a full backup into a folder the user chooses, and the
// verification of every restored file against the backup's manifest.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/filefn.h>
#include <wx/log.h>

#include "core/AppConstants.h"
#include "core/ExtractZip.h"
#include "core/FileUtil.h"
#include "core/GuiThreadCall.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RestorePrompts.h"
#include "engine/BackupChain.h"
#include "engine/BackupEngine.h"
#include "engine/Checksums.h"
#include "engine/ManifestFiles.h"
#include "engine/ParallelChecksums.h"
#include "engine/ParallelDeflate.h"
#include "engine/RestoreFailures.h"
#include "engine/SourceFolderRecord.h"
#include "engine/TempFolderScope.h"
#include "engine/UnreadableBackups.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"
#include "platform/TreeFiles.h"

namespace {

// The manifest's files: relative name (its bytes) -> checksum; a later
// record of a name replaces an earlier one.
using Checksums = std::map<std::string, std::string>;

bool ReadChecksums(const wxString& manifest, Checksums& checksums)
{
    return ReadManifestFiles(manifest, [&checksums](std::string name, std::string checksum) {
        checksums[std::move(name)] = std::move(checksum);
    });
}

// Takes out of `checksums` the files that the backup records as not backed
// up (they could not be read when it was made); returns their names.
std::vector<wxString> TakeNotBackedUp(Checksums& checksums)
{
    std::vector<wxString> names;
    const std::string unreadable = kUnreadableChecksum.utf8_string();
    for (auto entry = checksums.begin(); entry != checksums.end();) {
        if (entry->second == unreadable) {
            names.push_back(platform::NameOfBytes(entry->first));
            entry = checksums.erase(entry);
        } else {
            ++entry;
        }
    }
    return names;
}

// A file found below the restored folder: its name there (its bytes, as the
// manifest's names are read), what it is, and where its checksum is read.
struct ListedFile {
    std::string name;
    bool isManifest = false;
    size_t readIndex = SIZE_MAX;
};

// Takes out of `checksums` the files whose entries were not unpacked (what
// stands at their names is an older file or none), counting them: each
// was named already.
void TakeNotUnpacked(const BackupEngine::EntriesNotUnpacked& notUnpacked, Checksums& checksums,
                     BackupEngine::VerifyResult& result)
{
    for (const auto& [names, count] : {std::pair{&notUnpacked.damaged, &result.damaged},
                                       std::pair{&notUnpacked.notWritten, &result.notWritten}}) {
        for (const wxString& name : *names)
            *count += static_cast<int>(checksums.erase(platform::BytesOfName(name)));
    }
}

struct Destination {
    wxString folder;
    bool accepted = false;
};

// Logs, by name, the files the backup records as not backed up; returns
// how many.
int LogNotBackedUp(const std::vector<wxString>& names, const wxString& folder, Job& job)
{
    for (const wxString& name : names)
        TheLogger().Log(wxString::Format("File: \"%s\" was not backed up: it could not be read when the backup was "
                                         "made.",
                                         folder + name),
                        &job);
    return static_cast<int>(names.size());
}

bool Holds(const std::vector<wxString>& names, const wxString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The backup's manifest, which is none of the files it restores.
bool IsManifest(const wxString& name)
{
    return name == AppConstants::InfoFileName;
}

int CountWithoutManifest(const std::vector<wxString>& names)
{
    return static_cast<int>(std::count_if(names.begin(), names.end(), [](const wxString& name) {
        return !IsManifest(name);
    }));
}

// Whether the extraction failed to unpack the archive's manifest: what
// stands at its name is not this backup's.
bool ManifestNotUnpacked(const ZipExtraction& extraction)
{
    for (const auto* names : {&extraction.damaged, &extraction.notWritten, &extraction.refused}) {
        if (Holds(*names, AppConstants::InfoFileName))
            return true;
    }
    return false;
}

// Whether the extraction unpacked the archive's own manifest.
bool ManifestUnpacked(const wxString& zipPath, const ZipExtraction& extraction)
{
    if (ManifestNotUnpacked(extraction))
        return false;
    ZipArchive zip(zipPath);
    for (size_t i = 0; i < zip.Count(); ++i) {
        if (zip.RawName(i) == AppConstants::InfoFileName.utf8_string())
            return true;
    }
    return false;
}

// What became of the files when no manifest could be read: the entries
// tell.
RestoreCounts CountEntries(const wxString& zipPath, const ZipExtraction& extraction)
{
    RestoreCounts counts;
    counts.restored = extraction.filesWritten - (ManifestUnpacked(zipPath, extraction) ? 1 : 0);
    counts.notWritten = CountWithoutManifest(extraction.notWritten) + CountWithoutManifest(extraction.refused);
    counts.damaged = CountWithoutManifest(extraction.damaged);
    return counts;
}

// The manifest the restored files are verified against: the one unpacked
// with them, or, when it was not, the archive's own, unpacked into `scope`'s
// work folder; empty when neither can be had.
wxString ManifestToVerifyWith(const wxString& zipPath, const wxString& folder, const ZipExtraction& extraction,
                              TempFolderScope& scope)
{
    if (!ManifestNotUnpacked(extraction))
        return folder + AppConstants::InfoFileName;
    const wxString work = scope.GetPath();
    wxString manifest;
    return !work.empty() && BackupEngine::ExtractBackupInfo(zipPath, work, manifest) ? manifest : wxString();
}

// On the GUI thread: the folder dialog, then, for a folder that exists,
// whether to write into it.
Destination AskDestination(const wxString& jobTitle, bool stayOnTop)
{
    Destination destination;
    const wxString chosen =
        RestorePrompts::ChooseFolderWithCurrent("Select a destination for the restore:", stayOnTop);
    if (chosen.empty())
        return destination;
    destination.folder = WithTrailingBackslash(WithTrailingBackslash(chosen) + jobTitle);
    if (wxDirExists(destination.folder)) {
        const RestorePrompts::Answer answer =
            RestorePrompts::AskWithCurrent("The destination directory already exists. Overwrite all files?",
                                           "Overwrite warning:");
        if (answer != RestorePrompts::Answer::Yes)
            return destination;
        wxLogNull quiet;
        wxRmdir(destination.folder);  // only when empty; a folder with content stays
    }
    destination.accepted = true;
    return destination;
}

// The last line of a full restore that did not restore everything, in the
// log and the status line.
void ReportFullRestoreFailed(Job& job, const RestoreCounts& counts)
{
    const wxString summary = RestoreFailedLine(kFullType, counts);
    TheLogger().Log(summary, &job);
    TheLogger().SetStatusText(summary, &job);
}

// The counts of a restore that wrote nothing: every file of the backup not
// written, but those it records as not backed up (named).
RestoreCounts CountNothingWritten(Job& job, const wxString& folder, const wxString& zipPath)
{
    RestoreCounts counts;
    TempFolderScope scope;
    const wxString work = scope.GetPath();
    wxString manifest;
    Checksums checksums;
    if (!work.empty() && BackupEngine::ExtractBackupInfo(zipPath, work, manifest) &&
        ReadChecksums(manifest, checksums)) {
        counts.notBackedUp = LogNotBackedUp(TakeNotBackedUp(checksums), folder, job);
        counts.notWritten = static_cast<int>(checksums.size());
        return counts;
    }
    // Without the manifest, the archive's files.
    ZipArchive zip(zipPath);
    for (size_t i = 0; i < zip.Count(); ++i) {
        const StoredZipName name = zip.Name(i);
        if (!name.isFolder && !IsManifest(name.shown))
            ++counts.notWritten;
    }
    return counts;
}

}  // namespace

wxString BackupEngine::ChooseRestoreDestination(const wxString& operationId, Job& job, bool stayOnTop)
{
    const wxString title = job.GetTitle().Clone();
    const Destination destination =
        CallOnGuiThreadAndWait([title, stayOnTop] { return AskDestination(title, stayOnTop); }, Destination());
    if (destination.accepted) {
        // The folder dialog and the question took the keyboard from the log
        // window, shown before them: the restore goes on there.
        TheLogger().ShowLogDialog(&job);
        return destination.folder;
    }
    // A cancelled dialog, or an overwrite question not answered Yes: nothing
    // is written, and the user's cancel is no failure of the job.
    TheLogger().HideLogDialog(&job);
    BackupOperation record;
    if (TakeOperationById(operationId, record, false))
        record.Finish(BackupOperation::Canceled);
    return wxString();
}

void BackupEngine::RestoreFullBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath)
{
    const wxString destination = ChooseRestoreDestination(operationId, job, false);
    if (destination.empty())
        return;
    Logger* logger = &TheLogger();
    logger->Log(wxString::Format("Full backup restore: \"%s\" beginning.", job.GetTitle()), &job);
    logger->Log("Restoring backup...", &job);
    // An archive that is not there, or cannot be read, writes nothing.
    wxString archiveFailure;
    if (zipPath.empty() || IsNotThere(zipPath))
        archiveFailure = wxString::Format("Full backup: \"%s\" missing. Full Backup Restore Failed.", zipPath);
    else
        archiveFailure = ArchiveCannotBeReadLine(zipPath);
    if (!archiveFailure.empty()) {
        logger->Log(archiveFailure, &job);
        logger->SetStatusText(archiveFailure, &job);
        EndOperationFailed(operationId, job);
        return;
    }
    ZipArchive zip(zipPath);
    platform::RestoredRoot root;
    root.recorded = SourceFolderRecordOf(zip);
    const wxString unusable = MakeRestoreFolder(destination, &root);
    if (!unusable.empty()) {
        logger->Log(unusable, &job);
        ReportFullRestoreFailed(job, CountNothingWritten(job, destination, zipPath));
        EndOperationFailed(operationId, job);
        return;
    }
    platform::FileSystemFlush flush(destination);
    root.flush = &flush;
    ZipExtraction extraction;
    const bool extracted = ExtractBackupZip(zip, destination, job, &extraction, root);
    // Only a failure to read the archive blames it: a file that could not be
    // written was named with its reason.
    if (extraction.ReadFailed())
        logger->Log(NotReadWholeLine(zipPath), &job);
    const bool flushed = FlushRestoredFiles(flush, job);

    logger->Log("Verifying restored backup.", &job);
    EntriesNotUnpacked notUnpacked;
    for (const wxString& name : extraction.damaged)
        notUnpacked.damaged.insert(NativeZipName(name));
    for (const auto* names : {&extraction.notWritten, &extraction.refused}) {
        for (const wxString& name : *names)
            notUnpacked.notWritten.insert(NativeZipName(name));
    }
    TempFolderScope manifestScope;
    const wxString manifest = ManifestToVerifyWith(zipPath, destination, extraction, manifestScope);
    const VerifyResult result = VerifyFullBackupRestore(job, destination, &notUnpacked, manifest);
    if (extracted && flushed && result.IsComplete()) {
        if (result.notBackedUp > 0)
            logger->Log(wxString::Format("%d file(s) of the source were not in the backup.", result.notBackedUp),
                        &job);
        FinishOperation(operationId, job, "Restore from full backup completed successfully.");
        return;
    }
    // Without the manifest the entries tell what became of the files.
    RestoreCounts counts = result.manifestLoaded ? RestoreCounts{result.verified, result.notWritten, result.damaged,
                                                                 result.missing, result.notBackedUp}
                                                 : CountEntries(zipPath, extraction);
    counts.onDisk = flushed;
    ReportFullRestoreFailed(job, counts);
    EndOperationFailed(operationId, job);
}

BackupEngine::VerifyResult BackupEngine::VerifyFullBackupRestore(Job& job, const wxString& folder,
                                                                 const EntriesNotUnpacked* notUnpacked,
                                                                 const wxString& manifest)
{
    VerifyResult result;
    Logger* logger = &TheLogger();
    Checksums checksums;
    result.manifestLoaded = !manifest.empty() && ReadChecksums(manifest, checksums);
    if (!result.manifestLoaded) {
        logger->Log(wxString::Format("The backup information \"%s\" could not be read: no file was verified.",
                                     folder + AppConstants::InfoFileName),
                    &job);
        return result;
    }
    const std::vector<wxString> notBackedUp = TakeNotBackedUp(checksums);
    if (notUnpacked)
        TakeNotUnpacked(*notUnpacked, checksums, result);

    const std::vector<wxString> files = platform::ListFilesBelow(folder);
    logger->SetProgressRange(static_cast<int>(files.size()), &job);
    // Each file's name below the folder, looked at once; the files to check
    // are read on every core, a little ahead of the order in which they are
    // reported.
    std::vector<ListedFile> listed(files.size());
    std::vector<std::string> toRead;
    for (size_t i = 0; i < files.size(); ++i) {
        const wxString name = RelativePath(folder, files[i]);
        ListedFile& file = listed[i];
        file.name = platform::BytesOfName(name);
        file.isManifest = name == AppConstants::InfoFileName;
        if (!file.isManifest && checksums.count(file.name)) {
            file.readIndex = toRead.size();
            toRead.push_back(NativePath(files[i]));
        }
    }
    ParallelChecksums read(std::move(toRead), DeflateThreadCount());
    for (size_t i = 0; i < files.size(); ++i) {
        boost::this_thread::interruption_point();
        const ListedFile& file = listed[i];
        if (file.isManifest)
            continue;
        const auto recorded = checksums.find(file.name);
        if (recorded == checksums.end())
            continue;
        uint32_t crc = 0;
        const bool readWhole = read.Take(file.readIndex, crc);
        if (ChecksumsMatch(readWhole ? wxString(Crc32ToHex(crc)) : wxString(kUnreadableChecksum),
                           wxString::FromUTF8(recorded->second))) {
            logger->SetTaskText("File: \"" + files[i] + "\" restored successfully. File integrity verified.", &job);
            ++result.verified;
        } else {
            logger->Log(wxString::Format("File: \"%s\" restored successfully but its integrity could not be "
                                         "verified. File may be corrupt or modified.",
                                         files[i]),
                        &job);
            ++result.damaged;
        }
        checksums.erase(recorded);
        logger->SetProgressValue(static_cast<int>(i), &job);
    }
    logger->SetProgressValue(static_cast<int>(files.size()), &job);

    result.notBackedUp = LogNotBackedUp(notBackedUp, folder, job);
    // What the manifest holds but the folder does not.
    for (const auto& entry : checksums) {
        const wxString name = platform::NameOfBytes(entry.first);
        logger->Log(wxString::Format("File: \"%s\" is missing from the restored backup.", folder + name), &job);
        ++result.missing;
    }
    return result;
}
