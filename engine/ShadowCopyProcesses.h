#pragma once

// The child processes that run the shadow-copy helper: one creating run per
// backup that waits for its shadow copy, and the deleting runs that the main
// window starts for shadow copies that backups no longer need. They live on
// the GUI thread: they are started there, and the toolkit tells them there
// that the helper has ended.

#include <vector>

#include <wx/process.h>
#include <wx/string.h>

#include "jobs/Job.h"

class BackupEngine;

// The first lines a helper printed on one channel, shortened, and how many
// it printed in all.
struct HelperLines {
    std::vector<wxString> kept;
    size_t count = 0;

    void Add(const wxString& line);
};


// A helper run: keeps its command line and starts it without a shell.
class MyProcess : public wxProcess {
public:
    explicit MyProcess(const wxString& command);
    ~MyProcess() override = default;

    // Starts the helper asynchronously with its output redirected into
    // this object: the helper's full path and the command's two arguments,
    // each passed as it is, as the leader of a process group of its own.
    // The process id (and group id); 0 when it could not be started
    // (no such helper, not executable, or a command line that is not the
    // helper's), and then the caller still owns this object and `why` names
    // the helper and the reason.
    long Start(wxString* why = nullptr);

    // The toolkit would delete an object whose end nobody handles; these
    // objects are deleted by the engine or by themselves.
    void OnTerminate(int pid, int status) override;

protected:
    // Reads one line of the channel when it has one waiting. The end of the
    // channel is no line (a pipe reports itself readable once at its end).
    static bool ReadLine(wxInputStream* channel, bool waiting, wxString& line);
    // The three words of a line split at blanks and tabs; missing ones empty.
    static std::vector<wxString> ThreeWords(const wxString& line);
    // Deletes this object once the toolkit has finished reporting its end.
    void DeleteLater();

private:
    wxString command;
    std::vector<wxString> arguments;
};

// The creating run of one backup that waits for its shadow copy, with a
// copy of the job as it was when its backup started and the operation id.
class ShadowCopyCreateProcess : public MyProcess {
public:
    ShadowCopyCreateProcess(BackupEngine& engine, const wxString& operationId, const wxString& command,
                            const wxString& backupTypeName, const Job& job);

    wxString GetCommand() const { return command.Clone(); }
    const wxString& GetOperationId() const { return operationId; }
    const Job& GetJob() const { return job; }

    // Reads at most one line of the standard output and one of the error
    // channel and acts on them: a first word "CREATED" starts the waiting
    // backup on the shadow copy named by the third word. A line on the
    // error channel before that is kept for the helper's end, and a shadow
    // copy named after it is only deleted; once the backup runs, such a
    // line cancels it. True when a line was read.
    virtual bool HasInput();
    // Acts on the rest of the output; when the helper left its backup
    // without a shadow copy to read, ends that backup as "Failed", its log
    // naming how the helper ended (`status`: the exit status, or the signal
    // negated, as the toolkit gives it) and what it printed. Starts the next
    // waiting run and deletes this object.
    void OnTerminate(int pid, int status) override;

private:
    BackupEngine& engine;
    wxString operationId;
    Job job;
    wxString command;
    wxString backupTypeName;
    bool reportedCreated = false;
    bool reportedFailure = false;
    bool namedMissingCopy = false;
    // What the helper printed that started no backup, on each channel.
    HelperLines printed;
    HelperLines errors;
};

// A deleting run of the helper, made by the main window's timer with
// BackupEngine::BuildShadowCopyDeleteCommand and a default job, and started
// with Start(): when that gives 0 the timer deletes it; otherwise it deletes
// itself once the helper has ended. Its output is read and has no effect.
class ShadowCopyDeleteProcess : public MyProcess {
public:
    ShadowCopyDeleteProcess(const wxString& command, const Job& job);

    wxString GetCommand() const { return command.Clone(); }
    // Reads at most one line of each channel; true when a line was read.
    virtual bool HasInput();
    // Reads the rest of the output and deletes this object.
    void OnTerminate(int pid, int status) override;

private:
    Job job;
    wxString command;
};
