#pragma once

// A worker that cannot do its work throws one of these from wherever it
// finds out; the worker thread's body (BackupEngine::StartWorkerThread)
// logs the line in the job's log window and ends the operation "Failed"
// (notification, log file, past operations), so the worker itself reads
// straight through.

#include <stdexcept>

#include <wx/string.h>

class WorkerFailure : public std::runtime_error {
public:
    explicit WorkerFailure(const wxString& logLine)
        : std::runtime_error(logLine.utf8_string()), logLine(logLine.Clone())
    {
    }

    // The line for the log window; empty when the reason was logged already.
    const wxString& LogLine() const { return logLine; }

private:
    wxString logLine;
};
