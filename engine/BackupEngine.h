#pragma once

// Runs the backup, restore and snapshot operations on worker threads, keeps
// the list of those that are running and the request queues that the GUI
// thread drains. One instance, reached through Manager.
//
// One mutex guards the operation list, the thread list and the queues; it is
// held only for the access itself, never while calling out. Lock order: this
// mutex, then the job list lock, then the catalogue lock.

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/thread/thread.hpp>
#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>
#include <wx/xml/xml.h>

#include "engine/BackupOperation.h"
#include "engine/StoredFile.h"
#include "engine/WorkerFailure.h"
#include "jobs/Job.h"
#include "platform/FileStamps.h"

class LogWindow;
struct ZipExtraction;
class ZipArchive;
namespace platform {
struct RestoredRoot;
}
class ShadowCopyCreateProcess;
struct ChangeRecords;
class PathList;

// What a backup's manifest records of the backup itself.
struct BackupHeader {
    // "Full", "Differential" or "Incremental"; empty when not known.
    wxString type;
    // The parent archive; empty for a full backup or when not known.
    wxString parent;
    // Invalid when not known.
    wxDateTime created;
};

// A backup that waits for its shadow copy: its operation and a copy of its
// job as it was when the backup started (the job may be renamed meanwhile).
struct ShadowCopyRequest {
    wxString jobTitle;
    wxString backupTypeName;
    ShadowCopyCreateProcess* process = nullptr;
    wxString operationId;
    Job job;
    // The helper's process, which leads a process group of its own, while
    // it runs; 0 before it starts and once it has ended.
    long helperPid = 0;
};

class BackupEngine {
public:
    BackupEngine() = default;
    ~BackupEngine();
    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    static BackupEngine* instance;

    // "Full Backup", "Differential Backup", "Incremental Backup", "Disabled".
    static wxString GetBackupTypeName(int type);
    // "Full", "Differential", "Incremental".
    static wxString GetBackupTypeShortName(int type);

    // ---- The operation list ----
    void AddOperation(const BackupOperation& operation);
    void RemoveOperation(const BackupOperation& operation);
    // Removes the last listed record of the job without ending it.
    void RemoveJobOperation(const Job& job);
    // True when a listed operation works on the same source folder.
    bool IsOperationRunning(const Job& job) const;
    void SetOperationThread(const BackupOperation& operation, boost::thread* thread);
    void SetJobOperationThread(const Job& job, boost::thread* thread);
    // The number of running operations.
    size_t GetActiveOperationCount() const;
    // A copy of the listed record with this id; a default record (empty
    // job) when none is listed.
    BackupOperation FindOperation(const wxString& operationId) const;

    // ---- Ending and cancelling ----
    // The worker's step once its archive has its name, before it logs its
    // completion: the backup is listed among the job's backups, in the
    // listed jobs equal to `job` and in its "Backups.qvpb". False, with
    // `why` saying so, when the file could not take it: the backup then
    // fails, its archive staying for the next read of the list to find.
    static bool CatalogueNewBackup(const Job& job, const wxString& archive, const wxString& kind,
                                   const wxDateTime& created, wxString& why);
    // The worker's last step after success: ends its record "Completed
    // Successfully", or, with `leftOut` (what it could not read, as its log
    // counted it), "Completed with Warnings" giving that reason, its log
    // ending with `completedLine` ("Full backup completed successfully.";
    // BackupOperation::Finish logs it once the completion is recorded);
    // then `tellUser`, when given, tells the user (a box of the worker's),
    // and the job's post-backup actions run. When the record is no longer
    // listed (the operation was cancelled while the worker finished),
    // nothing is done, told or logged.
    void FinishOperation(const wxString& operationId, Job& job, const wxString& completedLine = wxString(),
                         const wxString& leftOut = wxString(), const std::function<void()>& tellUser = nullptr);
    // Ends the operation shown in `window` as "Canceled" and interrupts its
    // worker.
    void CancelOperation(LogWindow* window);
    // The same for the last listed operation of the job.
    void CancelJobOperation(const Job& job);
    // The same for the listed operation with this id; nothing when it is
    // not listed. A worker may cancel its own operation: its thread is then
    // interrupted at its next interruption point.
    void CancelOperationById(const wxString& operationId);
    // The same for every listed operation, as at the session's end.
    void CancelAllOperations();

    // ---- Worker threads ----
    // Starts `worker` (a member function of the engine, or any callable that
    // takes the engine first) on a new thread with copies of `arguments`. A
    // cancel ends the worker quietly at its next interruption point; an
    // unexpected failure fails its operation. When no thread can be made,
    // the operation ends "Failed" at once and the result is null.
    template <class Worker, class... Arguments>
    boost::thread* StartWorkerThread(const wxString& operationId, const Job& job, Worker worker,
                                     Arguments... arguments);

    // How worker threads are made: a new boost::thread running `body`. A
    // test puts in one that fails as the system does when it cannot make a
    // thread (boost::thread_resource_error); an empty starter restores the
    // real one.
    using ThreadStarter = std::function<std::unique_ptr<boost::thread>(std::function<void()> body)>;
    void SetThreadStarter(ThreadStarter starter);

    // True while a worker thread is still running its work: also after its
    // operation has ended, while it writes the catalogue. Any thread.
    bool IsAnyWorkerAlive() const;
    // The number of worker threads the engine still keeps: those whose
    // work has ended are let go when the next one starts.
    size_t GetKeptThreadCount() const;

    // Tells the text the first time only in the program's run, as start-up
    // problems are told (a notification, also in the info bar and the
    // tray's balloon): that the default temporary folder is passed over
    // (engine/WorkRoot.h). Any thread.
    void TellWorkRootPassedOver(const wxString& text);

    // ---- Request queues ----
    void PushPendingShadowCopy(const ShadowCopyRequest& request);
    bool PopPendingShadowCopy(ShadowCopyRequest& request);
    bool PeekPendingShadowCopy(ShadowCopyRequest& request) const;
    // An empty path names no shadow copy and is not queued.
    void PushShadowCopyToDelete(const wxString& path);
    bool PopShadowCopyToDelete(wxString& path);
    // Copies of the front elements, the queue unchanged; a default request
    // and empty text when the queue is empty.
    ShadowCopyRequest GetFirstShadowCopyRequest() const;
    wxString GetFirstShadowCopyToDelete() const;
    // The snapshot-view and job-creation queues are filled by requests from
    // outside the program (the command listener) and hold at most
    // kRequestQueueLimit paths each: past that a request is dropped (false).
    // The first drop since the queue was last empty is reported once as a
    // notification, the later ones are not.
    static constexpr size_t kRequestQueueLimit = 32;
    bool PushViewSnapshotRequest(const wxString& path);
    bool PopViewSnapshotRequest(wxString& path);
    bool PushCreateJobRequest(const wxString& path);
    bool PopCreateJobRequest(wxString& path);
    // A shut-down or log-off asked for by a backup action, by its text
    // (jobs/BackupActions.h); carried out by CarryOutShutdownRequest.
    void PushShutdownRequest(const wxString& request);
    bool PopShutdownRequest(wxString& request);

    // Ends the record as "Failed" (notification, log file, past operations)
    // and marks the job Failed: a worker that could not do its work. The
    // notification says why: the line the operation logged last. Then
    // `tellUser`, when given, tells the user (a box of the worker's), unless
    // the record was no longer listed.
    void EndOperationFailed(const wxString& operationId, const Job& job,
                            const std::function<void()>& tellUser = nullptr);

    // ---- Backup starts ----
    // Each works on its own copy of the job. A job whose destination is not
    // a full path, or not a folder that is there, fails at once, before its
    // record is listed.
    void CreateFullBackup(const Job& job);
    void CreateDifferentialBackup(const Job& job);
    void CreateIncrementalBackup(const Job& job);
    // The first step of every backup start: when the job's destination
    // cannot take backups (DestinationFault), ends a record of `backupType`
    // as "Failed" with the fault's log line, marks the job Failed and
    // returns true. The record is never listed and nothing is written at or
    // below the destination.
    bool FailsForDestination(const Job& job, int backupType);
    // The one check of a job's destination, for every backup kind: the log
    // line of a backup of `backupType` when the destination is not a full
    // path (its backups would land wherever the program was started) or
    // names no folder that is there (a drive that is not connected; a file;
    // a link to nothing); empty when it is a folder.
    static wxString DestinationFault(const Job& job, int backupType);
    // In a worker, which may start long after its backup did (once its
    // shadow copy is made): throws WorkerFailure (the record ends "Failed")
    // with DestinationFault's line.
    static void FailIfNoDestination(const Job& job, int backupType);
    // In a worker: makes the job's backup folder below its destination, or
    // throws WorkerFailure (the record ends "Failed") with DestinationFault's
    // line, or one naming the folder that could not be made.
    static void MakeBackupFolderOrFail(const Job& job, int backupType);
    // The step after the record is made: when the job's source folder is
    // not there (removed, renamed, a file in its place), ends `record` as
    // "Failed" with a log line naming the folder and the reason, marks the
    // job Failed and returns true. The record is never listed.
    bool FailsForSource(BackupOperation& record, const Job& job, int backupType);

    // ---- Shadow copies (ShadowCopies.cpp) ----
    // On the GUI thread. Shadow copies are made one at a time by the helper
    // (engine/ShadowCopyHelper.h); every shadow copy that a helper reports
    // is queued for deletion once nothing reads it any more, however its
    // backup ends.
    // "<helper> -c <volume>" and "<helper> -d <shadow copy>".
    static wxString BuildShadowCopyCreateCommand(const wxString& volume);
    static wxString BuildShadowCopyDeleteCommand(const wxString& shadowCopyPath);
    // The launcher's request for the listed `record` of `job`: the helper
    // starts at once when no other run is waiting, else in its turn. When
    // it cannot start at once, the record ends "Failed".
    void RequestShadowCopy(const BackupOperation& record, const Job& job, const wxString& backupTypeName);
    // The helper reported the shadow copy: starts the worker named by
    // `backupTypeName` on the source as the shadow copy holds it, for the
    // job copy of the request, and attaches it to the operation. When the
    // operation is no longer listed (cancelled while it waited), nothing
    // starts. False, with the operation left waiting, when the path names
    // no folder holding the source; the path is queued for deletion all the
    // same.
    bool StartBackupAfterShadowCopy(const wxString& operationId, const Job& job, const wxString& backupTypeName,
                                    const wxString& shadowCopyPath);
    // The helper wrote on its error channel after its backup had started on
    // the shadow copy: the operation ends "Canceled".
    void CancelShadowCopyWait(const wxString& operationId, const Job& job);
    // No shadow copy was made (the helper ended without naming one it made,
    // said why it failed, or could not be started): the waiting operation
    // ends "Failed", its log saying `why` (how the helper ended and what it
    // printed, or why it did not start), and its notification that the
    // backup did not run for want of the shadow copy.
    void FailShadowCopyWait(const wxString& operationId, const Job& job, const wxString& why);
    // The helper of `process` has ended: its request leaves the queue (when
    // it is the front one) and the next waiting helper starts.
    void ShadowCopyRunEnded(ShadowCopyCreateProcess* process);
    // The helper of `process` has ended: a cancel of its operation no
    // longer ends it.
    void ShadowCopyHelperEnded(const ShadowCopyCreateProcess* process) { SetShadowCopyHelperPid(process, 0); }

    // ---- Full backup (FullBackup.cpp) ----
    // The worker of a full backup of `root` (the job's source).
    void CreateFullBackupImpl(const wxString& operationId, Job& job, const wxString& root);
    // A path for a new archive in `folder`: prefix, title, "_", the time
    // stamp of `when` and ".zip"; when that stamp is taken by an archive of
    // the job of any kind (full, differential or incremental: the catalogue
    // keys backups by their dates), the next free second's stamp. `stamped`
    // receives the time the name carries.
    static wxString NewArchivePath(const wxString& folder, const wxString& prefix, const wxString& title,
                                   const wxDateTime& when, wxDateTime* stamped = nullptr);

    // ---- Restores (Restores.cpp, FullRestore.cpp) ----
    // What a verification of a restored folder found.
    struct VerifyResult {
        bool manifestLoaded = false;
        int verified = 0;
        int notWritten = 0;  // their entries read, their files not written
        int damaged = 0;
        int missing = 0;
        int notBackedUp = 0;  // recorded as not in the backup: never missing
        bool IsComplete() const { return manifestLoaded && notWritten == 0 && damaged == 0 && missing == 0; }
    };
    // The entries that an extraction did not unpack, by their names below
    // its folder (native separators): each was named already, and what
    // stands at its name is not the backup's.
    struct EntriesNotUnpacked {
        std::set<wxString> damaged;
        std::set<wxString> notWritten;  // refused ones too
    };
    // Starts the restore of one full backup archive (the backups list's
    // Restore command).
    void RestoreFullBackupFile(Job& job, const wxString& archive);
    // The common tail of a restore request: the record, listed, and the
    // kind's worker on a thread of its own.
    void StartRestore(Job& job, int backupType, const wxString& archive);
    // The same with a record made already (of the kind's name, for `job`).
    void StartRestore(const BackupOperation& record, Job& job, int backupType, const wxString& archive);
    // The worker of a full restore.
    void RestoreFullBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath);
    // Checks every restored file below `folder` against the backup's
    // `manifest` (empty when none could be had: nothing is verified). The
    // files recorded as not backed up are reported as such; the names in
    // `notUnpacked` (entries the extraction did not unpack, reported) are
    // neither verified nor reported again as missing.
    VerifyResult VerifyFullBackupRestore(Job& job, const wxString& folder, const EntriesNotUnpacked* notUnpacked,
                                         const wxString& manifest);
    // Asks where to restore (on the GUI thread; the worker waits). Empty
    // text when the user cancelled or declined to write into an existing
    // folder; the operation is then ended already.
    wxString ChooseRestoreDestination(const wxString& operationId, Job& job, bool stayOnTop);

    // ---- Restore requests (RestoreRequests.cpp) ----
    // GUI thread; the job is the caller's copy. The newest backup of the job
    // in its catalogue, restored by its kind, with a notification naming
    // the kind; a log line when the catalogue is empty; nothing while an
    // operation of the job runs.
    void RestoreMostRecentBackup(Job& job);
    // The user picks a backup of the kind (BackupPicker), while the job's
    // log window shows; the restore starts on it. Nothing while an operation
    // of the job runs. A message when the catalogue holds none of the kind;
    // then, as after a cancelled picker, the operation ends "Canceled" and
    // nothing is written. An operation of the job that started while the
    // picker was open is left alone: the restore is not started.
    void RestoreFullBackup(Job& job);
    void RestoreDifferentialBackup(Job& job);
    void RestoreIncrementalBackup(Job& job);
    // The archive the user chose among the job's backups of the kind; empty
    // when there is none (after the message) or the user cancelled.
    wxString ChooseFullBackupToRestore(Job& job);
    wxString ChooseDifferentialBackupToRestore(Job& job);
    wxString ChooseIncrementalBackupToRestore(Job& job);

    // ---- Snapshots and job creation from a path (SnapshotRequests.cpp) ----
    // GUI thread. The file at `path` as it stood at a backup the user picks
    // among those of the job whose source holds it, saved where the user
    // says, as an operation of its own ("Snapshot Restore"). A folder is
    // refused with a message. The path is taken apart as text ("." and ".."
    // removed lexically, links not resolved); the job is the one whose
    // source is a prefix of it by whole components, case-sensitively.
    void ShowSnapshots(const wxString& path);
    // The choice of ShowSnapshots; true, with the outputs set, when the user
    // chose a snapshot. Offers to create a job when no job holds the file.
    bool ChooseSnapshot(const wxString& path, Job& job, wxString& backupType, wxString& archive);
    // The snapshot operation's worker.
    void RetrieveSnapshotImpl(const wxString& operationId, const wxString& filePath, const wxString& zipPath,
                              const wxString& backupType, Job& job);
    // Opens the job editor on a new job whose source is the folder at
    // `path` (or the folder of the file at `path`), titled by that folder's
    // name; saved, it is written and listed as JobManager::CreateJob does.
    void CreateJobForPath(const wxString& path);
    // Carry out the oldest queued snapshot or job-creation request (the
    // main window's request timer); false when the queue was empty.
    bool ServeViewSnapshotRequest();
    bool ServeCreateJobRequest();

    // ---- Differential and incremental backups (DifferentialBackups.cpp) ----
    // The workers of CreateDifferentialBackup and CreateIncrementalBackup:
    // the reference backup rebuilt in a work folder, compared with `root`
    // (the job's source), the changes written as a new archive. A reference
    // that cannot be rebuilt exactly fails the operation; no archive is made.
    // The launchers' common body, `type` differential or incremental.
    void StartChangesBackup(const Job& job, int type);
    void CreateDifferentialBackupImpl(const wxString& operationId, Job& job, const wxString& root);
    void CreateIncrementalBackupImpl(const wxString& operationId, Job& job, const wxString& root);
    // The job's most recent full backup archive; empty when there is none.
    static wxString FindMostRecentFullBackup(const Job& job);
    // The job's catalogue in memory becomes the archives found in its
    // backup folder, each under the creation date its manifest records.
    static void RescanBackupFolder(Job& job);

    // ---- Differential and incremental restores (ChainRestores.cpp) ----
    void RestoreDifferentialBackupFile(Job& job, const wxString& archive);
    void RestoreIncrementalBackupFile(Job& job, const wxString& archive);
    // Restore the backup at `zipPath` with its chain of parents: the state
    // the chain's records give is worked out first, then each of its files
    // is written once, everything else in the folder left as it was.
    // Interactive (`reconstructOnly` false): asks for the destination,
    // reports progress, verifies the result against the backup's checksums
    // and ends the operation, Failed unless every file was restored.
    // Reconstruct-only: silently into `destFolder`. False when the user
    // cancelled the destination dialog; a chain that cannot be rebuilt
    // exactly throws WorkerFailure.
    bool RestoreDifferentialBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                       bool reconstructOnly, const wxString& destFolder);
    bool RestoreIncrementalBackupImpl(const wxString& operationId, Job& job, const wxString& zipPath,
                                      bool reconstructOnly, const wxString& destFolder);

    // ---- Change records (ChangeRecords.cpp) ----
    // The records of a loaded manifest; an interruption point per element.
    static ChangeRecords ReadChangeRecords(const wxXmlDocument& manifest);
    // Turns `targetFolder` into the state the records describe, reading
    // added files and patches from `workFolder` (the extracted archive):
    // file deletions, folder deletions, folder additions, file additions,
    // then patches. Every path is joined inside its folder; a record that
    // is refused or fails is logged and the rest still applied. With
    // `report`, a task text for each step. False when any record failed.
    static bool ApplyChangeRecords(const ChangeRecords& records, const wxString& workFolder,
                                   const wxString& targetFolder, Job& job, bool report);

    // ---- Archive writer of full backups (ArchiveWriter.cpp) ----
    // They use no engine state. Each writes a new zip archive at `zipPath`
    // holding every file of `files` (full paths below `root`) under its path
    // relative to `root`, in list order, compressed at the job's level, with
    // the job's log lines and progress. The archive is written under a
    // temporary name and given its final one only when complete; an existing
    // file at `zipPath` is never replaced. A file that cannot be opened is
    // logged by name and left out. False, with nothing left behind and the
    // reason in `why`, when the archive cannot be created, written, closed
    // or named, or a file fails to read part-way; a cancel (interruption
    // point before each file) likewise leaves nothing behind.
    static bool WriteFullBackupZip(const wxString& root, const wxArrayString& files, const wxString& zipPath,
                                   const Job& job, wxString* why = nullptr);
    // The same, then every file found in `infoFolder` and below it (the work
    // folder holding the manifest), named relative to `infoFolder`.
    static bool WriteFullBackupZipWithInfoFolder(const wxString& root, const wxArrayString& files,
                                                 const wxString& zipPath, const Job& job,
                                                 const wxString& infoFolder, wxString* why = nullptr);

    // The name of a new archive in `folder`: prefix, title, "_", the time
    // stamp of `when` or of the first free second after it, and ".zip".
    struct ArchiveSeries {
        wxString folder;
        wxString prefix;
        wxString title;
        wxDateTime when;
    };
    // Where an archive was committed and the time its name carries.
    struct CommittedArchive {
        wxString path;
        wxDateTime stamp;
    };
    // Writes the manifest once the archive's name is reserved: `stamp` is
    // the time the name carries, `stored` says what was stored of each
    // listed file (in list order). Sets `manifestFile` to the file written;
    // false, with the reason in `why`, when it could not be written.
    using ManifestFinisher = std::function<bool(const wxDateTime& stamp, const std::vector<StoredFile>& stored,
                                                wxString& manifestFile, wxString* why)>;
    // The archive of a full backup: the files as WriteFullBackupZip stores
    // them, then the manifest that `finishManifest` writes, named
    // ".quorvelinfo", as its last entry. The name is the series' first free
    // one when the files are stored; a name taken meanwhile (by another
    // process) moves to the next free second. `committed` tells where the
    // archive went. False as WriteFullBackupZip.
    static bool WriteFullBackupArchive(const wxString& root, const wxArrayString& files, const ArchiveSeries& series,
                                       const Job& job, const ManifestFinisher& finishManifest,
                                       CommittedArchive& committed, wxString* why = nullptr);
    // Receives a folder of a walk: its path relative to the root (its
    // bytes, native separators) and its mode and time.
    using FolderFound = std::function<void(const std::string& name, const platform::FileStamp& stamp)>;
    // A walk of the source that adds each file it selects to `names` (paths
    // relative to the root) and then calls `fileFound`, and hands each
    // folder it stores to `folderFound` before its content, in walk order;
    // false when the source could not be walked.
    using SourceWalk = std::function<bool(const std::function<void()>& fileFound, const FolderFound& folderFound)>;
    // The same archive, written while `walk` runs: each file is read and
    // compressed as soon as it is found; each folder gets an entry of its
    // own ("name/", with its mode and time) in its place in the walk.
    // The lines and progress of the stored files are held back until the
    // walk has returned (they follow its own lines), then given in order.
    // False, with nothing left behind, when the walk returns false (`why`
    // untouched) or as above.
    static bool WriteFullBackupArchive(const wxString& root, const PathList& names, const SourceWalk& walk,
                                       const ArchiveSeries& series, const Job& job,
                                       const ManifestFinisher& finishManifest, CommittedArchive& committed,
                                       wxString* why = nullptr);

    // A folder entry to store: its name relative to the archive's root (its
    // bytes, native separators) and the mode and time it carries.
    struct FolderEntryToStore {
        std::string name;
        platform::FileStamp stamp;
    };
    // The mode and time of entries, by their names relative to the
    // archive's root (their bytes, native separators).
    using EntryStamps = std::map<std::string, platform::FileStamp>;
    // The archive of a differential or incremental backup: every file below
    // `workFolder`, named relative to it, written like the archives above
    // (the file names shown as task texts only), after the entries of
    // `folders`. A file named in `fileStamps` has its entry record the mode
    // and time given there, not its own: a work file that stands for a
    // source file may not hold the source file's time. Its manifest already
    // names each file as stored, so one that cannot be read fails the
    // archive.
    static bool WriteChangesZip(const wxString& workFolder, const wxString& zipPath, const Job& job,
                                wxString* why = nullptr, const std::vector<FolderEntryToStore>& folders = {},
                                const EntryStamps& fileStamps = {});

    // ---- Archive lookups (BackupLookups.cpp) ----
    // They use no engine state and report nothing: an archive or manifest
    // that cannot be read gives the empty result.
    // The manifest of an archive is its root ".quorvelinfo"; one deeper
    // inside is used only when the root has none. Entry names that would
    // land outside the destination are refused.
    // Extracts the manifest into `destination`; true, with `infoPath` set
    // to the extracted file, when it was found and written whole.
    static bool ExtractBackupInfo(const wxString& archive, const wxString& destination, wxString& infoPath);
    // Loads the header of the manifest (source, kind, dates, parent), read
    // only as far as the header (engine/ManifestHeader.h): its time and
    // memory do not grow with the backup's files.
    static bool LoadManifestHeader(const wxString& archive, wxXmlDocument& header);
    // The kind, parent and creation time the manifest records, read at once.
    static BackupHeader ReadBackupHeader(const wxString& archive);
    // The same of a manifest's header already read.
    static BackupHeader HeaderOfManifest(const wxXmlDocument& manifest);
    // "Full", "Differential" or "Incremental"; empty when not known.
    static wxString FindBackupType(const wxString& archive);
    // The recorded parent archive; empty for a full backup or when not known.
    static wxString FindParentBackup(const wxString& archive);
    // The recorded creation time; invalid when not known.
    static wxDateTime FindCreationDate(const wxString& archive);
    // The creation time recorded in a manifest; invalid when not known.
    static wxDateTime ManifestCreationDate(const wxXmlDocument& manifest);
    // The "*.zip" files below the folder (subfolders too, hidden ones
    // included, links to folders not followed), each folder's names sorted.
    // A folder below it, or itself, that is there but cannot be listed is
    // noted in `unlistable`, when given, by its path ending in a separator;
    // a backup's name there that leads to no regular file (a link to
    // nothing, a folder, a pipe, a device) is noted there with its reason,
    // and such a folder is not walked.
    static std::vector<wxString> ListBackupArchives(const wxString& folder,
                                                    UnreadableBackupList* unlistable = nullptr);
    // The job's newest archive of `type` (of any kind with `anyType`) whose
    // manifest records the job's source folder; empty when there is none.
    static wxString FindMostRecentBackup(const Job& job, const wxString& type, bool anyType);
    // Unpacks every entry into `destination`, showing the progress in the
    // job's log window; no link below `destination` is followed. Each entry
    // that is refused, damaged or cannot be written is logged by name and
    // the others are still unpacked. False when the archive cannot be read
    // or an entry was not unpacked whole; `result` receives the details.
    static bool ExtractBackupZip(const wxString& archive, const wxString& destination, const Job& job,
                                 ZipExtraction* result = nullptr);
    // The same for a restore of the archive `zip` into the job's folder
    // `destination`, which takes what `root` records once every entry is
    // unpacked, as the folders below it do.
    static bool ExtractBackupZip(ZipArchive& zip, const wxString& destination, const Job& job,
                                 ZipExtraction* result, const platform::RestoredRoot& root);

    // ---- Backup catalogue and notes files (BackupCatalogue.cpp) ----
    // Under the catalogue lock (engine/CatalogueLock.h). A caller passing a
    // listed job holds the job list lock first.
    // Reads every listed job's notes and catalogue (under the job list
    // lock), then starts the source statistics of all jobs.
    static void LoadBackupCatalogue();
    // The job's notes become those of its "BackupNotes.qvn".
    static void ReadBackupNotes(Job& job);
    // The job's catalogue becomes the entries of its "Backups.qvpb" whose
    // archives exist below the job's backup folder, plus the archives found
    // there that the file does not list yet, which are appended to it. A
    // damaged file is kept aside under a new name and rebuilt. An archive
    // there, listed or found, named as a backup, that the system refuses to
    // read, or a found one whose header cannot be read (damaged or cut
    // short), is left out and noted among the job's unreadable backups, and
    // the user is told of them at every reading (TellUnreadableBackups).
    static void ReadBackupsList(Job& job);
    // Appends the archive with its kind and the creation date from its
    // manifest. False when nothing could be written.
    static bool AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type);
    // The same with the creation date its writer read from the manifest;
    // `why`, when given, names the file and the system's reason when it
    // could not be read or written.
    static bool AppendBackupsListEntry(const Job& job, const wxString& archive, const wxString& type,
                                       const wxDateTime& created, wxString* why = nullptr);
    // Takes the entries of `archive`, whose file was deleted, out of the
    // job's "Backups.qvpb", which is written anew in one step. A file that
    // is missing, lists none, or is damaged (the next reading keeps it
    // aside) is left as it is. False when it could not be read or written;
    // `why`, when given, then names the file and the system's reason.
    static bool RemoveBackupsListEntries(const Job& job, const wxString& archive, wxString* why = nullptr);
    // Sets the archive's note in "BackupNotes.qvn". False when the note
    // could not be saved (the file damaged or unwritable, or a text that
    // XML cannot hold); the file is then unchanged.
    static bool SaveBackupNote(const Job& job, const wxString& archive, const wxString& note);
    // Write a new file holding an empty "Backups" or "BackupNotes" root.
    static bool CreateBackupsListFile(const wxString& path);
    static bool CreateBackupNotesFile(const wxString& path);

private:
    // Finds the record, copies it out and removes it, under the mutex.
    template <class Match>
    bool TakeOperation(Match match, BackupOperation& taken, bool interrupt);
    bool TakeOperationById(const wxString& operationId, BackupOperation& taken, bool interrupt);
    // Ends the operation "Canceled"; a shadow-copy helper still running
    // for it is ended first, with everything it started, and its log says
    // so.
    void EndCancelled(BackupOperation& operation);
    // Ends the running helper of the operation's shadow copy and the
    // processes of its group, and says so in the operation's log; nothing
    // when none runs (ShadowCopies.cpp).
    void EndShadowCopyHelperOf(const BackupOperation& operation);
    // Starts the helper of a queued request, noting its process; false,
    // with `why`, when it could not start.
    bool StartHelper(ShadowCopyCreateProcess* process, wxString* why);
    void SetShadowCopyHelperPid(const ShadowCopyCreateProcess* process, long pid);
    // Starts the helper of the front request; a request that cannot start,
    // or whose operation is no longer listed, is dropped for the next one.
    void StartWaitingShadowCopies();
    // Starts the thread and keeps it; null, with the operation ended
    // "Failed", when no thread could be made.
    boost::thread* AdoptThread(const wxString& operationId, const Job& job, std::function<void()> body);
    // Once, before the engine's first operation (the program has one engine
    // for its life): removes what runs of ended processes left behind
    // (LeftoverCleanup.h).
    void RemoveLeftoversOnce();
    void ReportWorkerFailure(const wxString& operationId, const Job& job, const wxString& what);
    void ReportWorkerFailure(const wxString& operationId, const Job& job, const WorkerFailure& failure);
    // Logs the line, ends the record, which was never listed, as "Failed"
    // and marks the job Failed.
    static void EndFailedBeforeListing(BackupOperation& record, const Job& job, const wxString& line);
    // Ends the record, taken from the list or never listed, as "Failed" and
    // marks the job Failed, as a failed worker does; the notification says
    // why: `reason`, or else the line the operation logged last.
    static void EndFailedWithoutWorker(BackupOperation& record, const Job& job, const wxString& reason = wxString());

    // A started worker thread and whether its work has returned.
    struct WorkerThread {
        std::unique_ptr<boost::thread> thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    // Lets go of the threads whose work has returned. Mutex held.
    void PruneEndedThreadsLocked();

    // A queue of requests from outside the program, held to
    // kRequestQueueLimit, and whether its excess has been reported since it
    // was last empty. Guarded by the mutex.
    struct CappedRequests {
        std::deque<wxString> paths;
        bool excessReported = false;
    };
    bool PushCapped(CappedRequests& queue, const wxString& path, const char* what);
    bool PopCapped(CappedRequests& queue, wxString& path);

    mutable std::mutex mutex;
    ThreadStarter threadStarter;
    std::list<WorkerThread> threads;
    // Shared with the workers, which may end after the engine.
    std::shared_ptr<std::atomic<int>> liveWorkers = std::make_shared<std::atomic<int>>(0);
    std::list<BackupOperation> operations;
    std::deque<ShadowCopyRequest> pendingShadowCopies;
    std::deque<wxString> shadowCopiesToDelete;
    CappedRequests viewSnapshotRequests;
    CappedRequests createJobRequests;
    std::deque<wxString> shutdownRequests;
    std::once_flag leftoversRemoved;
    std::atomic<bool> workRootPassedOverTold{false};
};

template <class Worker, class... Arguments>
boost::thread* BackupEngine::StartWorkerThread(const wxString& operationId, const Job& job, Worker worker,
                                               Arguments... arguments)
{
    // Every text is cloned so that no string buffer is shared across threads.
    auto body = [this, id = operationId.Clone(), job, worker, arguments...]() mutable {
        try {
            std::invoke(worker, this, arguments...);
        } catch (const boost::thread_interrupted&) {
            // A cancel: the record has been ended already.
        } catch (const WorkerFailure& failure) {
            ReportWorkerFailure(id, job, failure);
        } catch (const std::exception& failure) {
            ReportWorkerFailure(id, job, wxString::FromUTF8(failure.what()));
        } catch (...) {
            ReportWorkerFailure(id, job, "unknown error");
        }
    };
    return AdoptThread(operationId, job, std::move(body));
}
