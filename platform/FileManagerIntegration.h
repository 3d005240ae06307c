#pragma once

// The actions that the desktop's file managers show for a selected folder
// ("Create Quorvel Backup Job") or file ("View Quorvel Snapshots"): a
// Nautilus script, a Dolphin service menu and a Nemo action for each, which
// run the request client (quorvel-request) with the selected path. They are
// made from the templates shipped with the program and installed for the
// user under $XDG_DATA_HOME; a list of what was installed, kept in the
// program's data folder, lets the removal take away exactly that.

#include <wx/string.h>

namespace platform {

// Where the templates are and which client the actions run (absolute).
struct FileManagerActionsSource {
    wxString templateFolder;
    wxString client;
};

// The templates shipped with the program ("filemanager" beside the
// executable, or "../share/quorvel/filemanager" from its folder) and the
// client installed beside the executable.
FileManagerActionsSource InstalledFileManagerActionsSource();

// True when every action was written. An action is never written over a
// file that an earlier installation did not write; then nothing is
// installed and `error` says why.
bool InstallFileManagerActions(const FileManagerActionsSource& source, wxString& error);
bool InstallFileManagerActions(wxString& error);
// Removes the files the installation wrote, and the folders it made when
// they are empty; nothing else. True when none of those files is left.
bool RemoveFileManagerActions(wxString& error);
// True when an installation is recorded and all its files are there.
bool FileManagerActionsInstalled();

// The client's path as each format's command line needs it quoted.
wxString ShellQuoted(const wxString& argument);
wxString DesktopEntryExecQuoted(const wxString& argument);

}  // namespace platform
