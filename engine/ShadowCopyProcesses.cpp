#include "engine/ShadowCopyProcesses.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/tokenzr.h>
#include <wx/txtstrm.h>
#include <wx/convauto.h>

#include "core/GuiThread.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "engine/ShadowCopyHelper.h"
#include "platform/ExactFileNames.h"

namespace {

// Why the helper's command cannot be run; empty when it can be tried.
wxString WhyNotRunnable(const std::vector<wxString>& arguments, const wxString& command)
{
    if (arguments.empty()) {
        if (ShadowCopyHelperProgram().empty())
            return "the folder of the running program, which holds the helper, could not be found";
        return "\"" + command + "\" is no command of the helper " + ShadowCopyHelperProgram();
    }
    const wxString& program = arguments[0];
    struct stat info {};
    if (::stat(program.fn_str(), &info) != 0)
        return errno == ENOENT ? program + " is missing"
                               : wxString::Format("cannot examine %s: %s", program, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return program + " is not a program file";
    if (::access(program.fn_str(), X_OK) != 0)
        return wxString::Format("%s cannot be run: %s", program, std::strerror(errno));
    return wxString();
}

constexpr size_t kPrintedLinesKept = 5;
constexpr size_t kPrintedLineLength = 200;

// How the helper ended, as the toolkit tells it: an exit status, or a
// signal negated.
wxString HelperEnding(int status)
{
    if (status >= 0)
        return wxString::Format("ended with exit status %d", status);
    const char* name = ::strsignal(-status);
    return wxString::Format("was ended by signal %d (%s)", -status, name ? name : "unknown");
}

// The log line of a helper that ended without naming a shadow copy: how it
// ended and the first lines it printed (of `count` in all).
wxString HelperEndedLine(int status, const std::vector<wxString>& printed, size_t count)
{
    wxString line = "The shadow-copy helper " + HelperEnding(status) + " without naming a shadow copy";
    if (printed.empty())
        return line + "; it printed nothing.";
    line += "; it printed:";
    for (const wxString& each : printed)
        line += " \"" + each + "\"";
    if (count > printed.size())
        line += wxString::Format(" and %d more line(s)", static_cast<int>(count - printed.size()));
    return line + ".";
}

}  // namespace

// ---- MyProcess ----

MyProcess::MyProcess(const wxString& command)
    : wxProcess(nullptr, wxID_ANY), command(command.Clone()), arguments(ShadowCopyHelperArguments(command))
{
}

long MyProcess::Start(wxString* why)
{
    const wxString notRunnable = WhyNotRunnable(arguments, command);
    if (!notRunnable.empty()) {
        if (why)
            *why = notRunnable;
        return 0;
    }
    std::vector<std::string> bytes;
    for (const wxString& argument : arguments)
        bytes.push_back(platform::BytesOfName(argument));
    std::vector<const char*> argv;
    for (const std::string& each : bytes)
        argv.push_back(each.c_str());
    argv.push_back(nullptr);
    const long pid = wxExecute(argv.data(), wxEXEC_ASYNC, this);
    // The helper reads nothing: its input ends at once.
    if (pid != 0)
        CloseOutput();
    else if (why)
        *why = arguments[0] + " could not be started";
    return pid;
}

void MyProcess::OnTerminate(int, int)
{
}

bool MyProcess::ReadLine(wxInputStream* channel, bool waiting, wxString& line)
{
    if (!channel || !waiting)
        return false;
    wxTextInputStream text(*channel, " \t", wxConvAuto());
    line = text.ReadLine();
    return !(line.empty() && channel->Eof());
}

std::vector<wxString> MyProcess::ThreeWords(const wxString& line)
{
    std::vector<wxString> words(3);
    wxStringTokenizer tokens(line, " \t", wxTOKEN_STRTOK);
    for (wxString& word : words) {
        if (!tokens.HasMoreTokens())
            break;
        word = tokens.GetNextToken();
    }
    return words;
}

void MyProcess::DeleteLater()
{
    PostToGuiThread([this] { delete this; });
}

// ---- ShadowCopyCreateProcess ----

ShadowCopyCreateProcess::ShadowCopyCreateProcess(BackupEngine& engine, const wxString& operationId,
                                                 const wxString& command, const wxString& backupTypeName,
                                                 const Job& job)
    : MyProcess(command),
      engine(engine),
      operationId(operationId.Clone()),
      job(job),
      command(command.Clone()),
      backupTypeName(backupTypeName.Clone())
{
    Redirect();
}

bool ShadowCopyCreateProcess::HasInput()
{
    bool read = false;
    wxString line;
    if (ReadLine(GetInputStream(), IsInputAvailable(), line)) {
        read = true;
        const std::vector<wxString> words = ThreeWords(line);
        if (words[0] == "CREATED") {
            // One shadow copy per backup: a second one is only deleted.
            if (reportedCreated)
                engine.PushShadowCopyToDelete(words[2]);
            else
                engine.StartBackupAfterShadowCopy(operationId, job, backupTypeName, words[2]);
            reportedCreated = true;
        } else if (++printedLines <= kPrintedLinesKept) {
            printed.push_back(line.length() > kPrintedLineLength ? line.Left(kPrintedLineLength) + "..." : line);
        }
    }
    if (ReadLine(GetErrorStream(), IsErrorAvailable(), line)) {
        read = true;
        reportedFailure = true;
        engine.CancelShadowCopyWait(operationId, job);
    }
    return read;
}

void ShadowCopyCreateProcess::OnTerminate(int, int status)
{
    while (HasInput()) {
    }
    // Silence, a crash, or words that say nothing: the backup would wait
    // for ever.
    if (!reportedCreated && !reportedFailure)
        engine.FailShadowCopyWait(operationId, job, HelperEndedLine(status, printed, printedLines));
    engine.ShadowCopyRunEnded(this);
    DeleteLater();
}

// ---- ShadowCopyDeleteProcess ----

ShadowCopyDeleteProcess::ShadowCopyDeleteProcess(const wxString& command, const Job& job)
    : MyProcess(command), job(job), command(command.Clone())
{
    Redirect();
}

bool ShadowCopyDeleteProcess::HasInput()
{
    bool read = false;
    wxString line;
    if (ReadLine(GetInputStream(), IsInputAvailable(), line))
        read = true;  // nothing the helper says here is used
    if (ReadLine(GetErrorStream(), IsErrorAvailable(), line)) {
        read = true;
        // The job of a deleting run has no operation: nothing changes.
        Manager::Instance()->GetBackupEngine()->CancelJobOperation(job);
    }
    return read;
}

void ShadowCopyDeleteProcess::OnTerminate(int, int)
{
    while (HasInput()) {
    }
    DeleteLater();
}
