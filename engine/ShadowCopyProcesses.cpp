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
#include "platform/OpenFileLimit.h"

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

// The lines kept of what the helper printed, as they are quoted in the log.
wxString QuotedLines(const std::vector<wxString>& lines, size_t count)
{
    wxString quoted;
    for (const wxString& each : lines)
        quoted += " \"" + each + "\"";
    if (count > lines.size())
        quoted += wxString::Format(" and %d more line(s)", static_cast<int>(count - lines.size()));
    return quoted;
}

// The log line of a helper that ended without a shadow copy the backup can
// read: how it ended, whether it named one that is not there, and the first
// lines it printed on each channel.
wxString HelperEndedLine(int status, bool namedMissingCopy, const HelperLines& printed, const HelperLines& errors)
{
    wxString line = "The shadow-copy helper " + HelperEnding(status) +
                    (namedMissingCopy ? " naming a shadow copy that is not there" : " without naming a shadow copy");
    if (printed.count == 0 && errors.count == 0)
        return line + "; it printed nothing.";
    if (printed.count > 0)
        line += "; it printed:" + QuotedLines(printed.kept, printed.count);
    if (errors.count > 0)
        line += wxString(printed.count > 0 ? " and" : "; it printed") + " on its error channel:" +
                QuotedLines(errors.kept, errors.count);
    return line + ".";
}

}  // namespace

void HelperLines::Add(const wxString& line)
{
    if (++count <= kPrintedLinesKept)
        kept.push_back(line.length() > kPrintedLineLength ? line.Left(kPrintedLineLength) + "..." : line);
}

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
    // A group of its own, so that a cancel ends whatever the helper started
    // with it. The toolkit forks the helper on this thread: it gets the
    // limit of open files the program was started with, not the raised one.
    long pid = 0;
    {
        const platform::StartingOpenFileLimitForForks startingLimit;
        pid = wxExecute(argv.data(), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER, this);
    }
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
        if (words[0] != "CREATED") {
            printed.Add(line);
        } else if (reportedCreated || errors.count > 0) {
            // One shadow copy per backup, and none after the helper said it
            // failed: such a one is only deleted.
            engine.PushShadowCopyToDelete(words[2]);
        } else if (engine.StartBackupAfterShadowCopy(operationId, job, backupTypeName, words[2])) {
            reportedCreated = true;
        } else {
            namedMissingCopy = namedMissingCopy || !words[2].empty();
            printed.Add(line);
        }
    }
    if (ReadLine(GetErrorStream(), IsErrorAvailable(), line)) {
        read = true;
        // Before the backup started, the helper's end tells the rest; a
        // backup already reading the shadow copy stops at once.
        if (!reportedCreated)
            errors.Add(line);
        else if (!reportedFailure)
            engine.CancelShadowCopyWait(operationId, job);
        reportedFailure = reportedCreated;
    }
    return read;
}

void ShadowCopyCreateProcess::OnTerminate(int, int status)
{
    // Reaped: its process id may name another process from now on.
    engine.ShadowCopyHelperEnded(this);
    while (HasInput()) {
    }
    // Silence, a crash, words that say nothing, a shadow copy that is not
    // there or the helper's own complaint: the backup would wait for ever.
    if (!reportedCreated)
        engine.FailShadowCopyWait(operationId, job, HelperEndedLine(status, namedMissingCopy, printed, errors));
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
