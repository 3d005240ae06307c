#pragma once

// A worker that cannot do its work throws one of these from wherever it
// finds out; the worker thread's body (BackupEngine::StartWorkerThread)
// logs the line in the job's log window and ends the operation, so the
// worker itself reads straight through.

#include <stdexcept>

#include <wx/string.h>

class WorkerFailure : public std::runtime_error {
public:
    enum class Ending {
        Dropped,  // the record is removed without an end; the job shows Failed
        Failed,   // the record ends "Failed" (notification, log file)
    };

    explicit WorkerFailure(const wxString& logLine, Ending ending = Ending::Dropped)
        : std::runtime_error(logLine.utf8_string()), logLine(logLine.Clone()), ending(ending)
    {
    }

    // The line for the log window; empty when the reason was logged already.
    const wxString& LogLine() const { return logLine; }
    Ending GetEnding() const { return ending; }

private:
    wxString logLine;
    Ending ending;
};
