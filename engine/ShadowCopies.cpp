// Shadow copies: the launchers' requests, the queue that lets one creating
// run of the helper go at a time, and the start of the backup that waited
// on the shadow copy's path. Everything here runs on the GUI thread.

#include <signal.h>

#include <utility>

#include <wx/filefn.h>

#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/ShadowCopyHelper.h"
#include "engine/ShadowCopyProcesses.h"

namespace {

const char* const kCreationFailed = "Failed to create shadow copy. Canceling backup...";
const char* const kHelperEnded = "Shadow copy creation canceled: the helper was ended.";

wxString HelperNotStartedLine(const wxString& why)
{
    return "The shadow-copy helper could not be started: " + why + ".";
}

// The reason a backup that waited for its shadow copy in vain gives when it
// ends: `why` says what became of the helper.
wxString NotRunReason(const wxString& why)
{
    return "The backup did not run because the shadow copy could not be made. " + why;
}

using BackupWorker = void (BackupEngine::*)(const wxString&, Job&, const wxString&);

BackupWorker WorkerNamed(const wxString& backupTypeName)
{
    if (backupTypeName == "Full Backup")
        return &BackupEngine::CreateFullBackupImpl;
    if (backupTypeName == "Differential Backup")
        return &BackupEngine::CreateDifferentialBackupImpl;
    if (backupTypeName == "Incremental Backup")
        return &BackupEngine::CreateIncrementalBackupImpl;
    return nullptr;
}

// Queues the worker's shadow copy for deletion when the worker ends, the
// way it ends (success, failure or cancel) being no matter.
struct DeleteShadowCopyAtEnd {
    BackupEngine* engine;
    wxString shadowCopyPath;
    ~DeleteShadowCopyAtEnd() { engine->PushShadowCopyToDelete(shadowCopyPath); }
};

}  // namespace

wxString BackupEngine::BuildShadowCopyCreateCommand(const wxString& volume)
{
    return wxString::Format("%s -c %s", ShadowCopyHelperProgram(), volume);
}

wxString BackupEngine::BuildShadowCopyDeleteCommand(const wxString& shadowCopyPath)
{
    return wxString::Format("%s -d %s", ShadowCopyHelperProgram(), shadowCopyPath);
}

ShadowCopyRequest BackupEngine::GetFirstShadowCopyRequest() const
{
    ShadowCopyRequest request;
    PeekPendingShadowCopy(request);
    return request;
}

wxString BackupEngine::GetFirstShadowCopyToDelete() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return shadowCopiesToDelete.empty() ? wxString() : shadowCopiesToDelete.front().Clone();
}

void BackupEngine::RequestShadowCopy(const BackupOperation& record, const Job& job, const wxString& backupTypeName)
{
    // Child processes and their queue belong to the GUI thread.
    if (!IsGuiThread()) {
        PostToGuiThread([this, record, job, backupTypeName] { RequestShadowCopy(record, job, backupTypeName); });
        return;
    }
    const wxString command = BuildShadowCopyCreateCommand(FirstPathComponent(job.GetSource()));
    auto* process = new ShadowCopyCreateProcess(*this, record.GetId(), command, backupTypeName, job);
    ShadowCopyRequest waiting;
    const bool runInProgress = PeekPendingShadowCopy(waiting);
    // The request is queued before its helper starts: a helper that ends at
    // once is reported from within the start, and must find its request at
    // the front. Another request waits for the runs before it to end.
    PushPendingShadowCopy(ShadowCopyRequest{job.GetTitle(), backupTypeName, process, record.GetId(), job});
    wxString why;
    if (runInProgress || StartHelper(process, &why))
        return;
    PopPendingShadowCopy(waiting);
    const wxString notStarted = HelperNotStartedLine(why);
    TheLogger().Log(notStarted, job);
    TheLogger().Log(kCreationFailed, job);
    delete process;
    RemoveOperation(record);
    BackupOperation ended = record;
    EndFailedWithoutWorker(ended, job, NotRunReason(notStarted));
}

bool BackupEngine::StartBackupAfterShadowCopy(const wxString& operationId, const Job& waiting,
                                              const wxString& backupTypeName, const wxString& shadowCopyPath)
{
    const BackupOperation record = FindOperation(operationId);
    const BackupWorker worker = WorkerNamed(backupTypeName);
    if (operationId.empty() || record.GetId() != operationId || !worker) {
        // Cancelled while it waited: no backup reads the shadow copy.
        PushShadowCopyToDelete(shadowCopyPath);
        return true;
    }
    const wxString root = ShadowCopyRoot(shadowCopyPath, waiting.GetSource());
    if (shadowCopyPath.empty() || !wxIsAbsolutePath(shadowCopyPath) || !wxDirExists(root)) {
        PushShadowCopyToDelete(shadowCopyPath);
        return false;
    }
    Job job = waiting;
    job.SetShadowCopyPath(shadowCopyPath);
    auto onShadowCopy = [worker](BackupEngine* engine, const wxString& id, Job& copy, const wxString& from) {
        DeleteShadowCopyAtEnd deleteAtEnd{engine, copy.GetShadowCopyPath().Clone()};
        (engine->*worker)(id, copy, from);
    };
    boost::thread* thread =
        StartWorkerThread(operationId, job, onShadowCopy, operationId.Clone(), job, root.Clone());
    if (!thread) {
        PushShadowCopyToDelete(shadowCopyPath);
        return true;
    }
    SetOperationThread(record, thread);
    return true;
}

void BackupEngine::CancelShadowCopyWait(const wxString& operationId, const Job& job)
{
    TheLogger().Log(kCreationFailed, job);
    BackupOperation record;
    if (TakeOperationById(operationId, record, true))
        EndCancelled(record);
}

void BackupEngine::FailShadowCopyWait(const wxString& operationId, const Job& job, const wxString& why)
{
    BackupOperation record;
    if (!TakeOperationById(operationId, record, false))
        return;
    TheLogger().Log(why, job);
    TheLogger().Log(kCreationFailed, job);
    EndFailedWithoutWorker(record, job, NotRunReason(why));
}

void BackupEngine::ShadowCopyRunEnded(ShadowCopyCreateProcess* process)
{
    ShadowCopyRequest front;
    if (!PeekPendingShadowCopy(front) || front.process != process)
        return;
    PopPendingShadowCopy(front);
    StartWaitingShadowCopies();
}

void BackupEngine::StartWaitingShadowCopies()
{
    ShadowCopyRequest next;
    while (PeekPendingShadowCopy(next)) {
        // A backup cancelled while it waited its turn needs no shadow copy.
        const bool stillWaiting = FindOperation(next.operationId).GetId() == next.operationId;
        // A helper that ends at once has been dealt with within its start.
        wxString why;
        if (stillWaiting && StartHelper(next.process, &why))
            return;
        PopPendingShadowCopy(next);
        if (stillWaiting) {
            TheLogger().Log(wxString::Format("Execution of : '%s' failed.", next.process->GetCommand()), next.job);
            FailShadowCopyWait(next.operationId, next.job, HelperNotStartedLine(why));
        }
        delete next.process;
    }
}

bool BackupEngine::StartHelper(ShadowCopyCreateProcess* process, wxString* why)
{
    const long pid = process->Start(why);
    if (pid != 0)
        SetShadowCopyHelperPid(process, pid);
    return pid != 0;
}

void BackupEngine::SetShadowCopyHelperPid(const ShadowCopyCreateProcess* process, long pid)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (ShadowCopyRequest& each : pendingShadowCopies) {
        if (each.process == process)
            each.helperPid = pid;
    }
}

void BackupEngine::EndShadowCopyHelperOf(const BackupOperation& operation)
{
    long pid = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (ShadowCopyRequest& each : pendingShadowCopies) {
            if (each.operationId == operation.GetId() && each.helperPid > 0)
                pid = std::exchange(each.helperPid, 0);
        }
    }
    // The helper leads a group of its own (MyProcess::Start): whatever it
    // started ends with it. Not yet reaped, its id cannot name another
    // process meanwhile.
    if (pid <= 0 || ::kill(static_cast<pid_t>(-pid), SIGKILL) != 0)
        return;
    Job job = operation.GetJob();
    TheLogger().Log(kHelperEnded, job);
}
