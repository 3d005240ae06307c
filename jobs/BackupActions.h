#pragma once

// Carrying out the pre- and post-backup actions of a job (BackupAction):
// shutting down, logging off, suspending, running another job, running a
// command.
//
// Shut-down and log-off are not carried out at once: they are queued in the
// engine's shutdown requests, and the main window's one-second timer
// carries out one (CarryOutShutdownRequest) once no operation runs and no
// worker is still writing. Suspend asks the system at once. A job action
// rushes the named job; the backup it starts remembers the chain of jobs
// that led to it (Job::GetActionChain), and a job action naming a job of
// its own chain is skipped with a log line, so that jobs that start each
// other cannot go round without end. A command is split into arguments
// (CommandArguments.h), its place holders are replaced, and it is started
// without a shell; a command that is one existing document or folder is
// opened with the desktop's application for it.
//
// The system is reached through the installed SystemActions only. None of
// these report a result: an action that cannot be carried out is skipped.

#include <wx/string.h>

class BackupEngine;
class Job;

// Runs every pre-backup action of the job, in list order, then makes a
// hidden log window for each job that a post-backup job action will start
// and that has no window yet (one that exists is left as it is). GUI
// thread, before the backup's operation is listed. "-qvfile" is refused: no
// archive exists yet.
void RunPreBackupActions(Job& job);
void RunPreBackupAction(Job& job, const wxString& action);

// Runs every post-backup action of the job, in list order, on the calling
// thread (the worker that ended its operation successfully). "-qvfile"
// stands for the job's backup file, the archive just written.
void RunPostBackupActions(Job& job);
void RunPostBackupAction(Job& job, const wxString& action);

// The texts of the engine's shutdown requests.
extern const char* const ShutDownRequest;
extern const char* const LogOffRequest;

// Takes one queued shutdown request and carries it out, but only when the
// engine lists no operation and no worker thread is still alive (a worker
// that ended its operation may still be writing its catalogue). GUI thread,
// from the main window's timer. True when a request was taken.
bool CarryOutShutdownRequest(BackupEngine& engine);
