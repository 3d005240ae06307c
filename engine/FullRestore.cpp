// The restore of a full backup into a folder the user chooses, and the
// verification of every restored file against the backup's manifest.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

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
#include "engine/BackupEngine.h"
#include "engine/Checksums.h"
#include "engine/ManifestFiles.h"
#include "engine/ParallelChecksums.h"
#include "engine/ParallelDeflate.h"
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

// Something other than a folder at the restore's target: nothing can be
// written into it.
bool IsNoFolder(const wxString& target)
{
    struct stat info {};
    return ::lstat(NativePath(target).c_str(), &info) == 0 && !wxDirExists(target);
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

}  // namespace

wxString BackupEngine::ChooseRestoreDestination(const wxString& operationId, Job& job, bool stayOnTop)
{
    const wxString title = job.GetTitle().Clone();
    const Destination destination =
        CallOnGuiThreadAndWait([title, stayOnTop] { return AskDestination(title, stayOnTop); }, Destination());
    if (destination.accepted) {
        const wxString target = destination.folder.Left(destination.folder.length() - 1);
        if (IsNoFolder(target))
            throw WorkerFailure(wxString::Format("The restore target \"%s\" is a file, not a folder.", target));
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
    if (zipPath.empty() || !wxFileExists(zipPath)) {
        logger->Log(wxString::Format("Full backup: \"%s\" missing. Full Backup Restore Failed.", zipPath), &job);
        EndOperationFailed(operationId, job);
        return;
    }
    ZipExtraction extraction;
    const bool extracted = ExtractBackupZip(zipPath, destination, job, &extraction);
    // Only a failure to read the archive blames it: a file that could not be
    // written was named with its reason.
    if (extraction.ReadFailed())
        logger->Log(wxString::Format("The backup \"%s\" could not be read whole.", zipPath), &job);

    logger->Log("Verifying restored backup.", &job);
    EntriesNotUnpacked notUnpacked;
    for (const wxString& name : extraction.damaged)
        notUnpacked.damaged.insert(NativeZipName(name));
    for (const auto* names : {&extraction.notWritten, &extraction.refused}) {
        for (const wxString& name : *names)
            notUnpacked.notWritten.insert(NativeZipName(name));
    }
    const VerifyResult result = VerifyFullBackupRestore(job, destination, &notUnpacked);
    if (extracted && result.IsComplete()) {
        if (result.notBackedUp > 0)
            logger->Log(wxString::Format("%d file(s) of the source were not in the backup.", result.notBackedUp),
                        &job);
        logger->Log("Restore from full backup completed successfully.", &job);
        logger->SetStatusText("Restore from full backup completed successfully.", &job);
        FinishOperation(operationId, job);
        return;
    }
    // Without the manifest the entries tell what became of the files.
    const bool byManifest = result.manifestLoaded;
    const int restored = byManifest ? result.verified : extraction.filesWritten;
    const int notWritten =
        byManifest ? result.notWritten : static_cast<int>(extraction.notWritten.size() + extraction.refused.size());
    const int damaged = byManifest ? result.damaged : static_cast<int>(extraction.damaged.size());
    const wxString summary = wxString::Format("Full backup restore failed: %d file(s) restored, %d not written, %d "
                                              "damaged, %d missing, %d not backed up.",
                                              restored, notWritten, damaged, result.missing, result.notBackedUp);
    logger->Log(summary, &job);
    logger->SetStatusText(summary, &job);
    EndOperationFailed(operationId, job);
}

BackupEngine::VerifyResult BackupEngine::VerifyFullBackupRestore(Job& job, const wxString& folder,
                                                                 const EntriesNotUnpacked* notUnpacked)
{
    VerifyResult result;
    Logger* logger = &TheLogger();
    Checksums checksums;
    result.manifestLoaded = ReadChecksums(folder + AppConstants::InfoFileName, checksums);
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

    for (const wxString& name : notBackedUp) {
        logger->Log(wxString::Format("File: \"%s\" was not backed up: it could not be read when the backup was made.",
                                     folder + name),
                    &job);
        ++result.notBackedUp;
    }
    // What the manifest holds but the folder does not.
    for (const auto& entry : checksums) {
        const wxString name = platform::NameOfBytes(entry.first);
        logger->Log(wxString::Format("File: \"%s\" is missing from the restored backup.", folder + name), &job);
        ++result.missing;
    }
    return result;
}
