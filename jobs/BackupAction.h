#pragma once

// One pre- or post-backup action in the text form that a job keeps in its
// lists and job file: "action: shutdown", "action: logoff",
// "action: suspend", "action: job:<title>" or "action: command:<command>".
// The actions that run and the job editor both read and write the texts
// through this class only.

#include <wx/string.h>

class BackupAction {
public:
    enum class Kind { Unknown, RunJob, LogOff, Command, ShutDown, Suspend };

    // The action a text stands for. A text is recognised by its beginning:
    // "action: job" (the title follows the next character), "action: logoff",
    // "action: command" (the command follows the next character),
    // "action: shutdown", "action: suspend"; anything else is Unknown.
    static BackupAction Parse(const wxString& text);

    static BackupAction ShutDown() { return BackupAction(Kind::ShutDown, wxString()); }
    static BackupAction LogOff() { return BackupAction(Kind::LogOff, wxString()); }
    static BackupAction Suspend() { return BackupAction(Kind::Suspend, wxString()); }
    static BackupAction RunJob(const wxString& title) { return BackupAction(Kind::RunJob, title); }
    static BackupAction Command(const wxString& command) { return BackupAction(Kind::Command, command); }

    Kind GetKind() const { return kind; }
    // The job title of RunJob, the command text of Command; empty otherwise.
    const wxString& GetArgument() const { return argument; }
    // The text form; empty for Unknown.
    wxString ToString() const;

    // Why the action may not run before a backup (the archive it would
    // name does not exist yet); empty when it may.
    wxString PreBackupRefusal() const;

    // The place holders of a command text.
    static const char* const SourcePlaceholder;
    static const char* const DestinationPlaceholder;
    static const char* const FilePlaceholder;
    // Why a command naming the archive may not run before a backup.
    static const char* const FileRefusal;

private:
    BackupAction(Kind kind, const wxString& argument) : kind(kind), argument(argument) {}

    Kind kind = Kind::Unknown;
    wxString argument;
};
