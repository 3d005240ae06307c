// Full backups: the launcher on the GUI thread and the worker that walks
// the source, writes the archive, then its manifest, and catalogues the
// backup before it logs its completion.
// The archive is written while the source is walked. The manifest says
// exactly what the archive holds: a file that could not be read when the
// archive stored it keeps its record with the unreadable checksum, is
// logged by name, and the count of such files closes the backup's log
// before its success line.

#include <functional>
#include <vector>

#include <wx/filefn.h>

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupChain.h"
#include "engine/BackupEngine.h"
#include "engine/FullBackupInfoFileCreator.h"
#include "engine/NotStoredLines.h"
#include "engine/TempFolderScope.h"
#include "jobs/BackupActions.h"

void BackupEngine::CreateFullBackup(const Job& requested)
{
    if (IsOperationRunning(requested) || FailsForDestination(requested, BackupTypeFull))
        return;
    Job job = requested;
    BackupOperation record("Full Backup", job, true);
    if (FailsForSource(record, job, BackupTypeFull))
        return;
    TheLogger().Log("Performing pre-backup actions.", job);
    RunPreBackupActions(job);

    if (job.GetUseVss()) {
        // The worker starts once the helper has made the shadow copy.
        TheLogger().Log("Creating shadow copy.", job);
        AddOperation(record);
        RequestShadowCopy(record, job, "Full Backup");
        return;
    }
    AddOperation(record);
    boost::thread* worker = StartWorkerThread(record.GetId(), job, &BackupEngine::CreateFullBackupImpl,
                                              record.GetId().Clone(), job, job.GetSource().Clone());
    SetOperationThread(record, worker);
}

wxString BackupEngine::NewArchivePath(const wxString& folder, const wxString& prefix, const wxString& title,
                                      const wxDateTime& when, wxDateTime* stamped)
{
    wxDateTime stamp = when;
    stamp.SetMillisecond(0);
    for (;;) {
        const wxString name = title + "_" + TimestampName(stamp) + ".zip";
        bool taken = false;
        for (const char* kind : {"_f", "_d", "_i"}) {
            const wxString path = folder + kind + name;
            taken = taken || wxFileExists(path) || wxDirExists(path);
        }
        const wxString path = folder + prefix + name;
        if (!taken && !wxFileExists(path) && !wxDirExists(path)) {
            if (stamped)
                *stamped = stamp;
            return path;
        }
        stamp += wxTimeSpan::Second();
    }
}

void BackupEngine::CreateFullBackupImpl(const wxString& operationId, Job& job, const wxString& root)
{
    const wxDateTime started = wxDateTime::Now();
    const wxString backupFolder = job.GetBackupFolder();
    MakeBackupFolderOrFail(job, BackupTypeFull);
    TempFolderScope workFolder;
    wxString noWorkFolder;
    const wxString work = workFolder.GetPath(&noWorkFolder);
    if (work.empty()) {
        TheLogger().Log("Full backup failed: " + noWorkFolder + ".", job);
        EndOperationFailed(operationId, job);
        return;
    }
    TheLogger().Log("Full backup starting.", job);
    TheLogger().Log("Performing backup source analysis.", job);
    // The manifest is made in the work folder: the source is only read.
    FullBackupInfoFileCreator creator(&job, root, false, work, started);
    creator.LeaveChecksumsToTheArchive();
    // The archive is written while the source is walked, its folders in
    // their places among the files; the walk's lines all come before the
    // archive's.
    bool walked = false;
    const SourceWalk walk = [&](const std::function<void()>& fileFound, const FolderFound& folderFound) {
        creator.SetFileFound(fileFound);
        creator.SetFolderFound(folderFound);
        walked = creator.Traverse();
        creator.SetFileFound(nullptr);
        creator.SetFolderFound(nullptr);
        // Without a shadow copy the count takes in the manifest, as the
        // program has always counted it.
        const int manifest = job.GetShadowCopyPath().empty() ? 1 : 0;
        if (walked)
            TheLogger().Log(wxString::Format("Search complete. Found %d files.",
                                 static_cast<int>(creator.GetNames().size()) + manifest),
                job);
        return walked;
    };
    // Once the archive's name is reserved: the manifest says what the
    // archive holds and carries the time stamp of its name.
    int notStored = 0;
    const ManifestFinisher finishManifest = [&](const wxDateTime& stamp, const std::vector<StoredFile>& stored,
                                                wxString& manifestFile, wxString* reason) {
        notStored = creator.RecordStoredFiles(stored);
        creator.SetCreated(stamp);
        manifestFile = creator.GetInfoFilePath();
        return creator.SaveInfoFile(reason);
    };
    CommittedArchive archive;
    wxString why;
    if (!WriteFullBackupArchive(root, creator.GetNames(), walk,
                                ArchiveSeries{backupFolder, "_f", job.GetTitle(), started}, job, finishManifest,
                                archive, &why)) {
        TheLogger().Log(walked ? "Full backup failed: " + why
                               : wxString("Full backup failed: the source folder could not be read."),
                        job);
        EndOperationFailed(operationId, job);
        return;
    }
    // The date of the manifest just stored, without reading the archive again.
    const wxDateTime created = ManifestCreationDate(creator.GetDocument());
    if (!CatalogueNewBackup(job, archive.path, "Full", created, why)) {
        TheLogger().Log("Full backup failed: " + why, job);
        EndOperationFailed(operationId, job);
        return;
    }
    const wxArrayString notStoredLines =
        NotStoredLines(notStored, creator.GetFoldersNotRead(), creator.GetEntriesNotExamined());
    for (const wxString& line : notStoredLines)
        TheLogger().Log(line, job);
    job.SetBackupFile(archive.path);
    FinishOperation(operationId, job, CompletedLine(kFullType, !notStoredLines.empty()),
                    wxJoin(notStoredLines, ' ', '\0'));
}
