/*
 * Helpers for a restore's failure path: the summary line of counts, the check that an archive and
 * its header were read whole, and making the target folder without following a link at its last
 * component. The rest remove partial files, flush written files and put a failure into the job's
 * status line.
 */
#include "engine/RestoreFailures.h"

#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include <sys/stat.h>

#include <wx/log.h>

#include "core/ExtractZip.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/UnreadableBackups.h"
#include "engine/WorkerFailure.h"
#include "platform/ConfinedFiles.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"

wxString RestoreFailedLine(const wxString& kind, const RestoreCounts& counts)
{
    // When the files could not be flushed (onDisk false), the restored count is worded as written
    // but maybe not on disk.
    const char* restored = counts.onDisk ? "restored" : "written but they may not be on the disk";
    return wxString::Format("%s backup restore failed: %d file(s) %s, %d not written, %d damaged, %d missing, "
                            "%d not backed up.",
                            kind, counts.restored, restored, counts.notWritten, counts.damaged, counts.missing,
                            counts.notBackedUp);
}

void FailIfBackupNotReadWhole(const wxString& archive, const BackupHeader& header)
{
    FailIfArchiveCannotBeRead(archive);
    // An empty backup type means the header was not read whole.
    if (header.type.empty())
        throw WorkerFailure(NotReadWholeLine(archive));
}

wxString MakeRestoreFolder(const wxString& folder, platform::RestoredRoot* root)
{
    // Silences wx's own logging for the whole function; every failure is returned as a line, and
    // success as an empty string.
    wxLogNull quiet;
    const wxString target = WithoutTrailingSeparator(folder);
    const wxString chosen = ParentFolder(target);
    wxString why;
    // The parent chain is made with links allowed; only the target's own component is opened
    // confined, so a link there is refused.
    if (!platform::MakeFoldersOrSayWhy(chosen, kUnpackedFolderMode, &why))
        return wxString::Format("Folder \"%s\" could not be written: %s.", target, why);
    // The chosen folder may be reached through links: the user chose it.
    platform::ConfinedFolder made;
    int error = 0;
    const bool recorded = root && root->recorded;
    size_t firstMade = 1;
    const platform::ConfinedResult result =
        platform::ConfinedFolder::Open(chosen, {LastPathComponent(target)},
                                       recorded ? platform::kFolderModeWhileWriting : kUnpackedFolderMode, made,
                                       nullptr, &error, &firstMade);
    // firstMade starts at 1, past the one-component list, so made is true only where Open sets it
    // to 0.
    if (root)
        root->made = firstMade == 0;
    if (result == platform::ConfinedResult::Ok)
        return wxString();
    if (result == platform::ConfinedResult::LinkOnTheWay)
        return wxString::Format("The restore target \"%s\" is a symbolic link, which is not followed.", target);
    struct stat info {};
    // Separates an existing non-folder at the target from other failures, which WriteProblem words
    // from the error number.
    if (::lstat(NativePath(target).c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
        return wxString::Format("The restore target \"%s\" is a file, not a folder.", target);
    return WriteProblem(chosen, target, true, error);
}

void RemovePartialFilesOfRestore(const wxString& root, const std::set<std::string>& folders)
{
    platform::RemovePartialFiles(root, {});
    for (const std::string& folder : folders)
        platform::RemovePartialFiles(root, platform::PathParts(platform::NameOfBytes(folder)));
}

bool FlushRestoredFiles(const platform::FileSystemFlush& flush, const Job& job)
{
    const std::vector<platform::FileSystemFlush::NotFlushed> notFlushed = flush.Flush();
    for (const platform::FileSystemFlush::NotFlushed& each : notFlushed)
        TheLogger().Log(wxString::Format("The files restored into \"%s\" may not be on the disk: %s.",
                                         WithoutTrailingSeparator(each.folder),
                                         wxString::FromUTF8(std::strerror(each.error))),
                        &job);
    // True only when every folder was flushed; each one that was not is logged above with the
    // system's reason.
    return notFlushed.empty();
}

void ShowFailureInStatusLine(const WorkerFailure& failure, const Job& job)
{
    Logger& logger = TheLogger();
    wxString line = failure.LogLine();
    // A failure without a line of its own shows the job's last log line, or an empty status when
    // there is none.
    if (line.empty()) {
        const std::list<wxString> lines = logger.GetLogLines(&job);
        if (!lines.empty())
            line = lines.back();
    }
    logger.SetStatusText(line, &job);
}
