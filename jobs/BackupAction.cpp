/*
 * Converts between the action texts and BackupAction values. Parse checks the fixed beginnings in
 * turn and builds the matching kind, and ToString writes the same text back.
 */
#include "jobs/BackupAction.h"

const char* const BackupAction::SourcePlaceholder = "-qvsource";
const char* const BackupAction::DestinationPlaceholder = "-qvdestination";
const char* const BackupAction::FilePlaceholder = "-qvfile";
const char* const BackupAction::FileRefusal = "The switch \"-qvfile\" is not valid for pre-backup actions.";

namespace {

const char* const kJobPrefix = "action: job";
const char* const kLogOffText = "action: logoff";
const char* const kCommandPrefix = "action: command";
const char* const kShutDownText = "action: shutdown";
const char* const kSuspendText = "action: suspend";

// The text after the prefix and the one character (a colon) that follows it.
wxString AfterSeparator(const wxString& text, const wxString& prefix)
{
    // For "action: job:Nightly", the prefix is 11 characters long, so Mid(12) gives "Nightly"; the
    // skipped character is dropped whatever it is.
    return text.Mid(prefix.length() + 1);
}

}  // namespace

BackupAction BackupAction::Parse(const wxString& text)
{
    // Only the beginning is compared, so "action: logoff now" parses as LogOff and the rest of the
    // text is ignored.
    if (text.StartsWith(kJobPrefix))
        return RunJob(AfterSeparator(text, kJobPrefix));
    if (text.StartsWith(kLogOffText))
        return LogOff();
    if (text.StartsWith(kCommandPrefix))
        return Command(AfterSeparator(text, kCommandPrefix));
    if (text.StartsWith(kShutDownText))
        return ShutDown();
    if (text.StartsWith(kSuspendText))
        return Suspend();
    return BackupAction(Kind::Unknown, wxString());
}

wxString BackupAction::ToString() const
{
    switch (kind) {
    case Kind::ShutDown:
        return kShutDownText;
    case Kind::LogOff:
        return kLogOffText;
    case Kind::Suspend:
        return kSuspendText;
    case Kind::RunJob:
        // The ":" written here is the character that AfterSeparator skips, so RunJob("Nightly")
        // becomes "action: job:Nightly" and parses back to the same action.
        return wxString(kJobPrefix) + ":" + argument;
    case Kind::Command:
        return wxString(kCommandPrefix) + ":" + argument;
    case Kind::Unknown:
        break;
    }
    return wxString();
}

wxString BackupAction::PreBackupRefusal() const
{
    // Only Command is checked, so a job title that contains "-qvfile" is never refused.
    if (kind == Kind::Command && argument.Contains(FilePlaceholder))
        return FileRefusal;
    return wxString();
}
