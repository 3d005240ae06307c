// Full backups: the launcher on the GUI thread and the worker that walks
// the source, writes the manifest and the archive, and records the backup.

#include <wx/filefn.h>

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/FullBackupInfoFileCreator.h"
#include "engine/TempFolderScope.h"
#include "jobs/BackupActions.h"
#include "jobs/JobManager.h"

namespace {

void Log(const wxString& line, const Job& job)
{
    Manager::Instance()->GetLogger()->Log(line, &job);
}

}  // namespace

void BackupEngine::CreateFullBackup(const Job& requested)
{
    if (IsOperationRunning(requested) || FailsForDestination(requested, BackupTypeFull))
        return;
    Job job = requested;
    BackupOperation record("Full Backup", job, true);
    if (!wxDirExists(job.GetSource())) {
        Log("Full backup aborted: Could not access Job folder.", job);
        record.Finish(BackupOperation::Failed);
        return;
    }
    Log("Performing pre-backup actions.", job);
    RunPreBackupActions(job);

    // Jobs that ask for a shadow copy are read in place: the platform has
    // no general volume snapshot.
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
        const wxString path = folder + prefix + title + "_" + TimestampName(stamp) + ".zip";
        if (!wxFileExists(path) && !wxDirExists(path)) {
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
    const bool haveBackupFolder = job.CreateBackupFolder();
    TempFolderScope workFolder;
    const wxString work = workFolder.GetPath();
    if (!haveBackupFolder || work.empty()) {
        Log(wxString::Format("Full backup failed: could not create the folder \"%s\".",
                             work.empty() ? wxString("work folder") : backupFolder),
            job);
        EndOperationFailed(operationId, job);
        return;
    }
    wxDateTime stamp;
    const wxString archive = NewArchivePath(backupFolder, "_f", job.GetTitle(), started, &stamp);

    Log("Full backup starting.", job);
    Log("Performing backup source analysis.", job);
    // The manifest is made in the work folder: the source is only read.
    FullBackupInfoFileCreator creator(&job, root, false, work, stamp);
    wxString why;
    if (!creator.Traverse() || !creator.SaveInfoFile(&why)) {
        Log("Full backup failed: the backup information could not be written. " + why, job);
        EndOperationFailed(operationId, job);
        return;
    }
    Log(wxString::Format("Search complete. Found %d files.", static_cast<int>(creator.GetFiles().size()) + 1), job);

    if (!WriteFullBackupZipWithInfoFolder(root, creator.GetFiles(), archive, job, work, &why)) {
        Log("Full backup failed: " + why, job);
        EndOperationFailed(operationId, job);
        return;
    }
    Log("Full backup completed successfully.", job);
    job.SetBackupFile(archive);
    FinishOperation(operationId, job);

    // The date of the manifest just stored, without reading the archive again.
    const wxDateTime created = ManifestCreationDate(creator.GetDocument());
    Manager::Instance()->GetJobManager()->AddBackup(job, created, archive, "Full");
    AppendBackupsListEntry(job, archive, "Full", created);
}
