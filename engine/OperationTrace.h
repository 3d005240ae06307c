#pragma once

// What a running operation leaves on disk from its start, so that an
// operation cut off (the program killed, the machine off) is found at the
// next start (CutOffOperations.h):
// - its log file, made at the start and filled with the lines of the job's
//   log window as they are logged, by a thread of the trace's own about
//   once a second (a backup of many files logs lines faster than a write
//   each would allow);
// - a marker in the program's folder of running operations (MarkersFolder),
//   one small file per operation, naming the job, the operation, when it
//   began and its log file.
// The operation's normal end stops the flushing; the end (completed,
// failed or cancelled) is recorded in the marker (RecordEnd) before the
// operation logs the line that says so; then the end writes the lines the
// log file lacks and flushes it to disk (WriteLog), and, once the
// operation is listed among its job's past operations, removes the marker
// (Close). A trace that goes without that end (a record dropped when the
// program ends, or an end that could not be listed) keeps its marker: the
// next start reports the operation as cut off, or, when its marker records
// its end, completes its record as it ended.
//
// Threads: made on the GUI thread, as its operation's record is;
// StopFlushing and RecordEnd on any thread but the trace's own; WriteLog
// and Close on the GUI thread, after RecordEnd.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include <wx/file.h>
#include <wx/string.h>

#include "core/ui/LogLines.h"
#include "jobs/Job.h"

class OperationTrace {
public:
    // What a marker says of its operation.
    struct Marker {
        wxString jobTitle;
        // "2016-05-14-13:45:10", as the index of past operations holds it.
        wxString began;
        // "Full Backup Creation".
        wxString execution;
        wxString logFile;
        // Once its end is recorded (RecordEnd), as the index of past
        // operations holds them: "Completed Successfully", "00:01:05".
        // Empty while it runs.
        wxString endStatus;
        wxString duration;
        // The line its log ends with; empty for an operation that logs none.
        wxString lastLine;
    };

    // Makes the log file (in the job's log folder) and the marker, and
    // starts flushing the lines of the job's log window. A log file or a
    // marker that cannot be made is gone without: the operation runs all
    // the same (the marker's failure is a line in the job's window; the log
    // file is tried again at the end).
    OperationTrace(const wxString& operationId, const Job& job, const wxString& execution, const wxString& began);
    // Stops the flushing; the marker stays unless Close removed it.
    ~OperationTrace();
    OperationTrace(const OperationTrace&) = delete;
    OperationTrace& operator=(const OperationTrace&) = delete;

    // Ends the flushing, once the flush under way is written; a line logged
    // after it is left to WriteLog.
    void StopFlushing();
    // Stops the flushing and makes the log file hold `lines`, the window's
    // lines at the end, whose first ones were flushed: the one made at the
    // start or, when that could not be made, a new one in the job's log
    // folder; then flushes it, and its name in the folder, to disk. Returns
    // its path (the path it was to have, when it could not be made); `why`
    // is the system's reason when the file could not be made or written
    // whole, empty otherwise.
    wxString WriteLog(const LogLines& lines, wxString& why);
    // Records the operation's end in the marker (written new, flushed to
    // disk and renamed into place), before the operation logs `lastLine`,
    // the line that says it: a power cut from then on leaves an operation
    // that the next start lists as it ended, never as cut off. A marker
    // that cannot take a failure or a cancel stays as it was: a power cut
    // then leaves the operation listed as cut off, never unlisted. One that
    // cannot take a completion is removed, so that no start calls cut off an
    // operation whose log may say it completed.
    void RecordEnd(const wxString& endStatus, const wxString& duration, const wxString& lastLine);
    // Removes the marker: the operation ended.
    void Close();

    // The program's folder of running operations' markers (made when
    // missing), with separator.
    static wxString MarkersFolder();
    // True when `name` names a marker file (its operation's id and ".xml").
    static bool IsMarkerName(const wxString& name);
    // True when the marker file `name` is that of an operation of this run
    // of the program, still running.
    static bool IsOwnMarker(const wxString& name);
    // Reads a marker file, its end too once recorded; false when it is not
    // one (damaged, too large, a link or missing) or names no job.
    static bool ReadMarker(const wxString& path, Marker& marker);

    // Makes a new log file in `folder` (made when missing), both private to
    // the user (0600, 0700), named by the current time, with a counter when
    // two operations of one job start in the same second. 0, or the system's
    // reason (errno) why it could not be made, with `path` the name it was
    // to have.
    static int CreateLogFile(const wxString& folder, wxFile& file, wxString& path);
    // Writes `lines` into a new log file in `folder` (CreateLogFile),
    // flushed to disk as WriteLog does; returns its path. `why`, when
    // given, gets the system's reason when the file could not be made or
    // written whole.
    static wxString WriteNewLog(const wxString& folder, const LogLines& lines, wxString* why = nullptr);

private:
    void FlushUntilStopped();
    // Appends the lines the job's window saved since the last flush.
    void FlushNewLines();
    void WriteMarker();
    // Writes the marker's file from `noted`; false, with the reason in
    // `why`, when it could not be.
    bool SaveMarker(wxString& why) const;

    Job job;
    // What the marker says.
    Marker noted;
    wxString markerPath;
    wxString markerName;
    wxFile logFile;
    wxString logPath;
    // Lines of the window in the log file.
    size_t written = 0;
    // Why a flush could not write the log file (errno); 0 while none failed.
    int writeError = 0;

    std::mutex flushing;
    std::condition_variable wakeUp;
    bool stopped = false;
    std::thread flusher;
};
