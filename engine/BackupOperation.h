#pragma once

// The record of one running operation on one job: a backup creation, a
// restore or a snapshot retrieval. Records are values found by their id;
// the engine lists copies. Constructing one opens the job's log window,
// marks the job Running and starts its trace on disk (OperationTrace: its
// log file, filled as it runs, and its marker); Finish ends it, reports it,
// writes its log file whole and its entry in the job's recent-operations
// index, and removes the marker.

#include <cstdint>
#include <list>
#include <memory>

#include <boost/thread/thread.hpp>
#include <wx/stopwatch.h>
#include <wx/string.h>

#include "core/ui/LogLines.h"
#include "engine/JobStatusScope.h"
#include "jobs/Job.h"

class LogWindow;
class OperationTrace;

class BackupOperation {
public:
    // CompletedWithWarnings: the operation did its work, but left out what
    // it could not read (its reason says what).
    enum EndState { Completed = 0, Failed = 1, Canceled = 2, CompletedWithWarnings = 3 };

    // An empty record: default job, fresh id, no window, nothing marked.
    BackupOperation();
    // A running record; on the GUI thread only. `backupTypeName` is "Full
    // Backup", "Differential Backup", "Incremental Backup" or "Snapshot".
    BackupOperation(const wxString& backupTypeName, const Job& job, bool isCreation);

    // Ends the operation: its end is recorded in the operation's marker
    // first, then `lastLine`, the line that says how it ended, is logged and
    // shown in the status line, so that a power cut at any moment leaves a
    // log that says how it ended only of an operation whose end the next
    // start finds (CutOffOperations.h); an end without such a line (a
    // failure that logged why, a cancel) is recorded with the line the
    // operation logged last. Then puts the job's status back
    // (Warnings after a completion with warnings), reports the end and
    // writes the log file and the index entry (on the GUI thread), then
    // removes the operation's marker. The notification of a failure says
    // why: `reason`, or, without one, the line the operation logged last (a
    // failing operation logs why it fails as its last line); that of a
    // completion with warnings gives `reason`.
    void Finish(int endState, const wxString& reason = wxString(), const wxString& lastLine = wxString());

    const Job& GetJob() const { return job; }
    const wxString& GetId() const { return id; }
    const wxString& GetCaption() const { return caption; }
    const wxString& GetStatus() const { return status; }
    const wxString& GetBegan() const { return began; }
    int32_t GetDurationSeconds() const { return durationSeconds; }
    LogWindow* GetLogWindow() const { return logWindow; }
    boost::thread* GetThread() const { return thread; }
    void SetThread(boost::thread* worker) { thread = worker; }
    bool IsCancelRequested() const { return cancelRequested; }
    void RequestCancel() { cancelRequested = true; }
    bool IsCreation() const { return isCreation; }

    // The status of the end state as the past operations show it ("Failed").
    static wxString EndStateText(int endState);

    // The job's folder in the logs folder (the LogsFolder setting + title).
    static wxString JobLogFolder(const Job& job);
    // The path of the index of a job's past operations.
    static wxString RecentLogsPath(const Job& job);

private:
    void ReportEnd(const LogLines& lines, const wxString& reason) const;
    // The log file and the index entry; what could not be written is told
    // in a notification of its own. The trace's marker goes once the entry
    // is written: where it could not be, the marker stays, so that the next
    // start lists the operation (as it ended, when the marker could take
    // its end; else as cut off).
    void SaveLog(const LogLines& lines) const;
    // False when the entry could not be written.
    bool AddToRecent(const wxString& logFile) const;
    static void TellNotSaved(const wxString& text);

    Job job;
    wxString id;
    wxString caption;
    boost::thread* thread = nullptr;
    LogWindow* logWindow = nullptr;
    // Shared by the record's copies; none in an empty record.
    std::shared_ptr<OperationTrace> trace;
    wxStopWatch stopwatch;
    JobStatusScope statusScope;
    bool isCreation = false;
    bool cancelRequested = false;
    wxString status;
    wxString began;
    int32_t durationSeconds = 0;
};
