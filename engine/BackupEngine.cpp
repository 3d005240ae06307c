/*
 * Keeps the engine's shared state behind one mutex: the list of running operations, the worker
 * threads started for them, and several first-in, first-out queues of requests passed between
 * threads. An operation is listed once per id. Ending or cancelling takes the latest matching
 * operation out of the list with TakeOperation and finishes the copy it hands back after the mutex
 * is released, so finishing, logging and the user's callbacks run unlocked. AdoptThread starts
 * workers, counts them as live and marks each ended when its body returns; ended threads are
 * detached and dropped when the next thread is adopted.
 */
#include "engine/BackupEngine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include <sys/stat.h>

#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/WorkFolder.h"
#include "engine/LeftoverCleanup.h"
#include "jobs/BackupActions.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"

BackupEngine* BackupEngine::instance = nullptr;

namespace {

// Callers hold the mutex. An empty queue gives false and leaves `head` unchanged.
template <class T>
bool PopFront(std::deque<T>& queue, T& head)
{
    if (queue.empty())
        return false;
    head = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

BackupEngine::~BackupEngine()
{
    // Workers are never joined: they end with the process.
    for (auto& worker : threads)
        worker.thread->detach();
}

wxString BackupEngine::GetBackupTypeName(int type)
{
    return BackupTypeName(type);
}

wxString BackupEngine::GetBackupTypeShortName(int type)
{
    return BackupTypeShortName(type);
}

// ---- The operation list ----

void BackupEngine::AddOperation(const BackupOperation& operation)
{
    // Called before the lock is taken: the first call walks every job's backup folder and the work
    // folders, and later calls return at once through call_once.
    RemoveLeftoversOnce();
    std::lock_guard<std::mutex> lock(mutex);
    // An operation whose id is listed already is ignored, so adding one twice keeps a single
    // entry.
    const bool listed = std::any_of(operations.begin(), operations.end(), [&](const BackupOperation& each) {
        return each.GetId() == operation.GetId();
    });
    if (!listed)
        operations.push_back(operation);
}

void BackupEngine::RemoveOperation(const BackupOperation& operation)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(operations.begin(), operations.end(), [&](const BackupOperation& each) {
        return each.GetId() == operation.GetId();
    });
    if (found != operations.end())
        operations.erase(found);
}

void BackupEngine::RemoveJobOperation(const Job& job)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Walks from the back, so only the most recently added operation of the job is removed even
    // when several match.
    for (auto each = operations.rbegin(); each != operations.rend(); ++each) {
        if (each->GetJob() == job) {
            // std::next(each).base() turns the reverse iterator into the forward iterator of the
            // same element, which erase needs.
            operations.erase(std::next(each).base());
            return;
        }
    }
}

bool BackupEngine::IsOperationRunning(const Job& job) const
{
    // Matches by source folder, so an operation of another job with the same source also counts as
    // running.
    const wxString source = job.GetSource();
    std::lock_guard<std::mutex> lock(mutex);
    return std::any_of(operations.begin(), operations.end(),
                       [&](const BackupOperation& each) { return each.GetJob().GetSource() == source; });
}

void BackupEngine::SetOperationThread(const BackupOperation& operation, boost::thread* thread)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (BackupOperation& each : operations) {
        if (each.GetId() != operation.GetId())
            continue;
        // A thread attached after a cancel was requested is interrupted at once, so a cancel made
        // before the worker existed still reaches it.
        each.SetThread(thread);
        if (each.IsCancelRequested() && thread)
            thread->interrupt();
    }
}

void BackupEngine::SetJobOperationThread(const Job& job, boost::thread* thread)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (BackupOperation& each : operations) {
        // Unlike SetOperationThread, every listed operation of the job gets the thread.
        if (each.GetJob() != job)
            continue;
        each.SetThread(thread);
        if (each.IsCancelRequested() && thread)
            thread->interrupt();
    }
}

size_t BackupEngine::GetActiveOperationCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return operations.size();
}

BackupOperation BackupEngine::FindOperation(const wxString& operationId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const BackupOperation& each : operations) {
        if (each.GetId() == operationId)
            return each;
    }
    // No operation with that id gives a default-constructed BackupOperation.
    return BackupOperation();
}

// ---- Ending and cancelling ----

template <class Match>
bool BackupEngine::TakeOperation(Match match, BackupOperation& taken, bool interrupt)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (auto each = operations.rbegin(); each != operations.rend(); ++each) {
        if (!match(*each))
            continue;
        // With `interrupt`, a running worker is interrupted; one not yet given a thread has a
        // cancel requested on its record instead. The copy is taken after that, so it carries the
        // request.
        if (interrupt) {
            if (each->GetThread())
                each->GetThread()->interrupt();
            else
                each->RequestCancel();
        }
        taken = *each;
        operations.erase(std::next(each).base());
        return true;
    }
    return false;
}

bool BackupEngine::TakeOperationById(const wxString& operationId, BackupOperation& taken, bool interrupt)
{
    return TakeOperation([&](const BackupOperation& each) { return each.GetId() == operationId; }, taken, interrupt);
}

bool BackupEngine::CatalogueNewBackup(const Job& job, const wxString& archive, const wxString& kind,
                                      const wxDateTime& created, wxString& why)
{
    // Recorded in memory first, so the job lists the backup even when appending to the catalogue
    // file fails.
    Manager::Instance()->GetJobManager()->AddBackup(job, created, archive, kind);
    wxString reason;
    if (AppendBackupsListEntry(job, archive, kind, created, &reason))
        return true;
    why = wxString::Format("the backup could not be added to the list of the job's backups in \"%s\"",
                           job.GetBackupsListFolder());
    // The catalogue's reason, when given, is appended after a colon; else the message just ends
    // with a period.
    why << (reason.empty() ? "." : ": " + reason + ".");
    return false;
}

void BackupEngine::FinishOperation(const wxString& operationId, Job& job, const wxString& completedLine,
                                   const wxString& leftOut, const std::function<void()>& tellUser)
{
    BackupOperation record;
    const auto byId = [&](const BackupOperation& each) { return each.GetId() == operationId; };
    // An operation no longer listed, because it was cancelled or ended already, is left alone: no
    // finishing, no telling, no post-backup actions.
    if (!TakeOperation(byId, record, false))
        return;
    // Any left-out text turns the result into CompletedWithWarnings and sets the job's status to
    // warnings.
    record.Finish(leftOut.empty() ? BackupOperation::Completed : BackupOperation::CompletedWithWarnings, leftOut,
                  completedLine);
    if (!leftOut.empty())
        Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusWarnings);
    if (tellUser)
        tellUser();
    Manager::Instance()->GetLogger()->Log("Performing post-backup actions.", &job);
    RunPostBackupActions(job);
}

void BackupEngine::CancelOperation(LogWindow* window)
{
    BackupOperation record;
    // The null check keeps a null window from matching every operation whose log window is also
    // null.
    const auto byWindow = [&](const BackupOperation& each) { return window && each.GetLogWindow() == window; };
    if (TakeOperation(byWindow, record, true))
        EndCancelled(record);
}

void BackupEngine::CancelJobOperation(const Job& job)
{
    BackupOperation record;
    const auto byJob = [&](const BackupOperation& each) { return each.GetJob() == job; };
    if (TakeOperation(byJob, record, true))
        EndCancelled(record);
}

void BackupEngine::CancelOperationById(const wxString& operationId)
{
    BackupOperation record;
    const auto byId = [&](const BackupOperation& each) { return each.GetId() == operationId; };
    if (TakeOperation(byId, record, true))
        EndCancelled(record);
}

void BackupEngine::CancelAllOperations()
{
    BackupOperation record;
    const auto any = [](const BackupOperation&) { return true; };
    // Takes one operation at a time, latest first, until none is left; the mutex is released
    // between takes, so EndCancelled runs unlocked.
    while (TakeOperation(any, record, true))
        EndCancelled(record);
}

void BackupEngine::EndCancelled(BackupOperation& operation)
{
    EndShadowCopyHelperOf(operation);
    operation.Finish(BackupOperation::Canceled);
    Manager::Instance()->GetLogger()->AddNotification(
        wxString::Format("%s: %s canceled..", operation.GetJob().GetTitle(), operation.GetCaption()), true);
}

// ---- Worker threads ----

void BackupEngine::SetThreadStarter(ThreadStarter starter)
{
    std::lock_guard<std::mutex> lock(mutex);
    threadStarter = std::move(starter);
}

boost::thread* BackupEngine::AdoptThread(const wxString& operationId, const Job& job, std::function<void()> body)
{
    ThreadStarter starter;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied under the lock so SetThreadStarter may replace it meanwhile; the thread itself is
        // started outside the lock.
        starter = threadStarter;
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Counted from before the thread exists until its work has returned.
    ++*liveWorkers;
    auto counted = [body = std::move(body), ended, live = liveWorkers] {
        // Its destructor runs however the body leaves, also by an exception such as an
        // interruption, so the end flag and the count are always updated.
        struct EndMark {
            std::atomic<bool>& ended;
            std::atomic<int>& live;
            ~EndMark()
            {
                ended = true;
                --live;
            }
        } mark{*ended, *live};
        body();
    };
    std::unique_ptr<boost::thread> thread;
    try {
        thread = starter ? starter(counted) : std::make_unique<boost::thread>(counted);
    } catch (const std::exception& failure) {
        // The body never ran, so its EndMark never will; the count is taken back here instead.
        --*liveWorkers;
        // boost::thread_resource_error: the system has no thread to give.
        Job copy = job;
        Manager::Instance()->GetLogger()->Log(
            "The operation failed: a worker thread could not be started (" + wxString::FromUTF8(failure.what()) +
                ").",
            &copy);
        // Ends the operation as failed and sets the job's status; the null return tells the caller
        // no worker runs.
        EndOperationFailed(operationId, job);
        return nullptr;
    }
    boost::thread* raw = thread.get();
    std::lock_guard<std::mutex> lock(mutex);
    // Ended threads are dropped before a new one is kept, so the list holds at most the ended
    // threads since the last adoption besides the running ones.
    PruneEndedThreadsLocked();
    threads.push_back(WorkerThread{std::move(thread), ended});
    return raw;
}

void BackupEngine::PruneEndedThreadsLocked()
{
    for (auto worker = threads.begin(); worker != threads.end();) {
        if (!*worker->ended) {
            ++worker;
            continue;
        }
        // Operations still pointing at the thread are cleared first: the thread object is
        // destroyed on erase, and a later interrupt through that pointer would use freed memory.
        for (BackupOperation& each : operations) {
            if (each.GetThread() == worker->thread.get())
                each.SetThread(nullptr);
        }
        worker->thread->detach();
        worker = threads.erase(worker);
    }
}

bool BackupEngine::IsAnyWorkerAlive() const
{
    // Read without the mutex, as the counter is atomic; it counts bodies not yet returned, not the
    // kept thread objects.
    return liveWorkers->load() > 0;
}

size_t BackupEngine::GetKeptThreadCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Includes threads that have ended but were not yet pruned.
    return threads.size();
}

void BackupEngine::RemoveLeftoversOnce()
{
    std::call_once(leftoversRemoved, [] {
        std::vector<wxString> backupFolders;
        for (const Job& job : Manager::Instance()->GetJobManager()->GetJobs())
            backupFolders.push_back(BackupFolderOf(job));
        RemoveLeftovers(backupFolders, wxString());
        // The work folders of runs cut off, only in the program's own
        // folders: never directly in a temporary folder, which may hold
        // anything of the user's, but in the program's folder there, known
        // by its mark.
        const ConfigManager* settings = Manager::Instance()->GetConfigManager();
        for (const WorkRootPlace& place :
             WorkRootPlaces(settings ? settings->GetChosenFolder("TempFolder") : wxString()))
            RemoveLeftovers({}, place.folder, place.marked);
    });
}

void BackupEngine::TellWorkRootPassedOver(const wxString& text)
{
    // exchange returns the earlier value, so only the first call tells the user; every later one
    // returns here.
    if (workRootPassedOverTold.exchange(true))
        return;
    // Cloned so the text handed to the GUI thread shares no buffer with the caller's string.
    RunOnGuiThread([text = text.Clone()] { Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text); });
}

void BackupEngine::ReportWorkerFailure(const wxString& operationId, const Job& job, const wxString& what)
{
    Job copy = job;
    Manager::Instance()->GetLogger()->Log("The operation failed: " + what, &copy);
    EndOperationFailed(operationId, job);
}

void BackupEngine::ReportWorkerFailure(const wxString& operationId, const Job& job, const WorkerFailure& failure)
{
    Job copy = job;
    // An empty log line is not logged, but the operation still ends as failed.
    if (!failure.LogLine().empty())
        Manager::Instance()->GetLogger()->Log(failure.LogLine(), &copy);
    EndOperationFailed(operationId, job);
}

// ---- Request queues ----

void BackupEngine::PushPendingShadowCopy(const ShadowCopyRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    pendingShadowCopies.push_back(request);
}

bool BackupEngine::PopPendingShadowCopy(ShadowCopyRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    return PopFront(pendingShadowCopies, request);
}

bool BackupEngine::PeekPendingShadowCopy(ShadowCopyRequest& request) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (pendingShadowCopies.empty())
        return false;
    request = pendingShadowCopies.front();
    return true;
}

void BackupEngine::PushShadowCopyToDelete(const wxString& path)
{
    // Empty paths are dropped rather than queued.
    if (path.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    shadowCopiesToDelete.push_back(path.Clone());
}

bool BackupEngine::PopShadowCopyToDelete(wxString& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    return PopFront(shadowCopiesToDelete, path);
}

bool BackupEngine::PushCapped(CappedRequests& queue, const wxString& path, const char* what)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Below kRequestQueueLimit the path is queued. At the limit only the first refused request
        // notifies the user, after the lock is released; excessReported keeps later refusals
        // silent.
        if (queue.paths.size() < kRequestQueueLimit) {
            queue.paths.push_back(path.Clone());
            return true;
        }
        if (queue.excessReported)
            return false;
        queue.excessReported = true;
    }
    Manager::Instance()->GetLogger()->AddNotification(
        wxString::Format("More than %d requests to %s are waiting. Further requests are ignored until these have "
                         "been handled.",
                         static_cast<int>(kRequestQueueLimit), what),
        true);
    return false;
}

bool BackupEngine::PopCapped(CappedRequests& queue, wxString& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!PopFront(queue.paths, path))
        return false;
    // Reset only when the queue is emptied, not when it drops below the limit: with a full queue,
    // a refused push, one pop and another refused push, the user is told once.
    if (queue.paths.empty())
        queue.excessReported = false;
    return true;
}

bool BackupEngine::PushViewSnapshotRequest(const wxString& path)
{
    return PushCapped(viewSnapshotRequests, path, "view snapshots");
}

bool BackupEngine::PopViewSnapshotRequest(wxString& path)
{
    return PopCapped(viewSnapshotRequests, path);
}

bool BackupEngine::PushCreateJobRequest(const wxString& path)
{
    return PushCapped(createJobRequests, path, "create a backup job");
}

bool BackupEngine::PopCreateJobRequest(wxString& path)
{
    return PopCapped(createJobRequests, path);
}

void BackupEngine::PushShutdownRequest(const wxString& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    shutdownRequests.push_back(request.Clone());
}

bool BackupEngine::PopShutdownRequest(wxString& request)
{
    std::lock_guard<std::mutex> lock(mutex);
    return PopFront(shutdownRequests, request);
}

void BackupEngine::EndOperationFailed(const wxString& operationId, const Job& job,
                                      const std::function<void()>& tellUser)
{
    BackupOperation record;
    const auto byId = [&](const BackupOperation& each) { return each.GetId() == operationId; };
    // The job is marked failed even when the operation was no longer listed, but the user is told
    // only when this call ended it.
    const bool ended = TakeOperation(byId, record, false);
    if (ended)
        record.Finish(BackupOperation::Failed);
    Manager::Instance()->GetJobManager()->SetJobStatus(job, JobStatusFailed);
    if (ended && tellUser)
        tellUser();
}

// ---- Backup starts ----

bool BackupEngine::FailsForDestination(const Job& job, int backupType)
{
    const wxString fault = DestinationFault(job, backupType);
    if (fault.empty())
        return false;
    // No operation was listed for this start, so a record is made here only to be finished as
    // failed.
    BackupOperation record(GetBackupTypeName(backupType), job, true);
    EndFailedBeforeListing(record, job, fault);
    return true;
}

wxString BackupEngine::DestinationFault(const Job& job, int backupType)
{
    const wxString kind = GetBackupTypeShortName(backupType);
    // The full-path check comes first, then the folder's existence; the first fault found is
    // returned, and empty text means none.
    if (!job.HasFullPathDestination())
        return wxString::Format("%s backup failed: the destination \"%s\" is not a full path.", kind,
                                job.GetDestination());
    if (!job.HasDestinationFolder())
        return wxString::Format(
            "%s backup failed: the destination folder \"%s\" does not exist (is its drive connected?).", kind,
            job.GetDestination());
    return wxString();
}

void BackupEngine::FailIfNoDestination(const Job& job, int backupType)
{
    const wxString fault = DestinationFault(job, backupType);
    if (!fault.empty())
        throw WorkerFailure(fault);
}

void BackupEngine::MakeBackupFolderOrFail(const Job& job, int backupType)
{
    if (job.CreateBackupFolder())
        return;
    // When the destination itself is at fault, that message is thrown; only otherwise the
    // could-not-create message.
    FailIfNoDestination(job, backupType);
    throw WorkerFailure(wxString::Format("%s backup failed: could not create the folder \"%s\".",
                                         GetBackupTypeShortName(backupType), job.GetBackupFolder()));
}

bool BackupEngine::FailsForSource(BackupOperation& record, const Job& job, int backupType)
{
    const wxString source = job.GetSource();
    struct stat status {};
    int error = 0;
    // errno is kept at once from a failing stat; a source that exists but is not a folder reports
    // ENOTDIR, whose system text ends the message.
    if (::stat(source.fn_str(), &status) != 0)
        error = errno;
    else if (!S_ISDIR(status.st_mode))
        error = ENOTDIR;
    if (error == 0)
        return false;
    EndFailedBeforeListing(record, job,
                           wxString::Format("%s backup aborted: Could not access Job folder \"%s\" (%s).",
                                            GetBackupTypeShortName(backupType), source,
                                            wxString::FromUTF8(std::strerror(error))));
    return true;
}

void BackupEngine::EndFailedBeforeListing(BackupOperation& record, const Job& job, const wxString& line)
{
    Job copy = job;
    // The logger takes a pointer to a Job and `job` is const here, so a copy is logged against.
    TheLogger().Log(line, &copy);
    EndFailedWithoutWorker(record, job);
}

void BackupEngine::EndFailedWithoutWorker(BackupOperation& record, const Job& job, const wxString& reason)
{
    record.Finish(BackupOperation::Failed, reason);
    // Finishing gives the job its resting status; it failed.
    TheJobManager().SetJobStatus(job, JobStatusFailed);
}
