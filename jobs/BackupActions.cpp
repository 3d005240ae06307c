/*
 * Carries out a job's action texts. Each text is parsed once in RunAction and dispatched by its
 * kind. The When value, set by the pre- or post-backup entry point, decides whether "-qvfile" is
 * refused or replaced. Log-off and shut-down only push a text onto the engine's queue;
 * CarryOutShutdownRequest later pops it and compares it with the same two constants. Job actions
 * pass on the list of titles that led to them, and that list is what stops jobs from starting each
 * other in a loop.
 */
#include "jobs/BackupActions.h"

#include <algorithm>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/SystemActions.h"
#include "engine/BackupEngine.h"
#include "jobs/BackupAction.h"
#include "jobs/CommandArguments.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"

// CarryOutShutdownRequest recognises a request only by comparing it with these texts, so pushing
// and popping must both use these constants.
const char* const ShutDownRequest = "shutdown -s";
const char* const LogOffRequest = "logoff";

namespace {

enum class When { BeforeBackup, AfterBackup };

void RunJobAction(const Job& job, const wxString& title)
{
    // Example: with chain [A] in job B, an action naming A checks [A, B], finds A and is skipped;
    // naming C starts C with chain [A, B]. A job that names itself is caught the same way.
    std::vector<wxString> chain = job.GetActionChain();
    chain.push_back(job.GetTitle());
    if (std::find(chain.begin(), chain.end(), title) != chain.end()) {
        TheLogger().Log(wxString::Format("Job action skipped: starting \"%s\" from here would repeat without end.", title),
            job);
        return;
    }
    JobManager* jobs = Manager::Instance()->GetJobManager();
    Job target = jobs->FindJobByTitle(title);
    // An empty title is taken to mean that no job has that title; the action is then dropped with
    // no log line.
    if (target.GetTitle().empty())
        return;
    // The chain is set on the copy before it is rushed, so the backup that starts carries the
    // longer chain.
    target.SetActionChain(chain);
    jobs->RushJob(target, false);
}

Placeholders PlaceholdersOf(const Job& job, When when)
{
    Placeholders placeholders{{BackupAction::SourcePlaceholder, job.GetSource()},
                              {BackupAction::DestinationPlaceholder, job.GetDestination()}};
    // Before a backup "-qvfile" is left out of the list, since RunCommandAction has already
    // refused such commands.
    if (when == When::AfterBackup)
        placeholders.emplace_back(BackupAction::FilePlaceholder, job.GetBackupFile());
    return placeholders;
}

// A full path to a folder or to a file that is not a program: it is opened,
// not run.
bool IsDocument(const wxString& path)
{
    // A relative path is never treated as a document, so "notes.txt" is run as a command.
    if (!wxIsAbsolutePath(path))
        return false;
    // Folders and non-executable files are opened; an executable file is run.
    return wxDirExists(path) || (wxFileExists(path) && !wxFileName::IsFileExecutable(path));
}

void RunCommandAction(const Job& job, const BackupAction& action, When when)
{
    if (when == When::BeforeBackup) {
        const wxString refusal = action.PreBackupRefusal();
        if (!refusal.empty()) {
            TheLogger().Log(refusal, job);
            return;
        }
    }
    std::vector<wxString> arguments;
    wxString why;
    // If splitting fails, the reason and the original command text are logged and nothing runs.
    if (!SplitCommandLine(action.GetArgument(), arguments, &why)) {
        TheLogger().Log(wxString::Format("Command not run: %s: %s", why, action.GetArgument()), job);
        return;
    }
    // A command that splits into no arguments runs nothing.
    if (arguments.empty())
        return;
    const Placeholders placeholders = PlaceholdersOf(job, when);
    // Place holders are replaced after splitting, so a source path containing spaces stays a
    // single argument.
    for (wxString& argument : arguments)
        argument = SubstitutePlaceholders(argument, placeholders);
    // The test is made after replacement, so a lone "-qvdestination" becomes the destination
    // folder and is opened.
    if (arguments.size() == 1 && IsDocument(arguments[0]))
        SystemActions::OpenFileWithCurrent(arguments[0]);
    else
        SystemActions::RunCommandWithCurrent(arguments);
}

void RunAction(const Job& job, const wxString& text, When when)
{
    const BackupAction action = BackupAction::Parse(text);
    switch (action.GetKind()) {
    case BackupAction::Kind::RunJob:
        RunJobAction(job, action.GetArgument());
        break;
    case BackupAction::Kind::LogOff:
        Manager::Instance()->GetBackupEngine()->PushShutdownRequest(LogOffRequest);
        break;
    case BackupAction::Kind::Command:
        RunCommandAction(job, action, when);
        break;
    case BackupAction::Kind::ShutDown:
        Manager::Instance()->GetBackupEngine()->PushShutdownRequest(ShutDownRequest);
        break;
    case BackupAction::Kind::Suspend:
        SystemActions::SuspendWithCurrent();
        break;
    // Unknown texts are ignored with no log line.
    case BackupAction::Kind::Unknown:
        break;
    }
}

// Gives each job that a post-backup job action will start a log window now,
// on the GUI thread, so that it has one when the worker starts it.
void PrepareLogWindowsOfJobActions(const Job& job)
{
    Logger* logger = Manager::Instance()->GetLogger();
    // Only post-backup job actions get windows here, since pre-backup job actions have already
    // run.
    for (const wxString& text : job.GetPostBackupActions()) {
        const BackupAction action = BackupAction::Parse(text);
        if (action.GetKind() != BackupAction::Kind::RunJob)
            continue;
        const Job target = Manager::Instance()->GetJobManager()->FindJobByTitle(action.GetArgument());
        // An existing window may be showing a running operation's lines.
        if (!target.GetTitle().empty() && !logger->HasLogDialog(&target))
            logger->OpenLogDialog(&target, wxString(), false);
    }
}

}  // namespace

void RunPreBackupActions(Job& job)
{
    const std::vector<wxString> actions = job.GetPreBackupActions();
    for (const wxString& action : actions)
        RunPreBackupAction(job, action);
    // This runs after every pre-backup action, so jobs they renamed or removed are not visited.
    PrepareLogWindowsOfJobActions(job);
}

void RunPreBackupAction(Job& job, const wxString& action)
{
    RunAction(job, action, When::BeforeBackup);
}

void RunPostBackupActions(Job& job)
{
    const std::vector<wxString> actions = job.GetPostBackupActions();
    for (const wxString& action : actions)
        RunPostBackupAction(job, action);
}

void RunPostBackupAction(Job& job, const wxString& action)
{
    RunAction(job, action, When::AfterBackup);
}

bool CarryOutShutdownRequest(BackupEngine& engine)
{
    // It returns without popping, so the request stays queued and is tried again on a later tick.
    if (engine.GetActiveOperationCount() > 0 || engine.IsAnyWorkerAlive())
        return false;
    wxString request;
    if (!engine.PopShutdownRequest(request))
        return false;
    // A request that matches neither text is still removed and counts as taken.
    if (request == LogOffRequest)
        SystemActions::LogOffWithCurrent();
    else if (request == ShutDownRequest)
        SystemActions::ShutDownWithCurrent();
    return true;
}
