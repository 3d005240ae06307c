#pragma once

// The actions that the desktop's file managers show for a selected folder
// ("Create Quorvel Backup Job") or file ("View Quorvel Snapshots"): a
// Nautilus script, a Dolphin service menu and a Nemo action for each, which
// run the request client (quorvel-request) with the selected path. They are
// made from the templates shipped with the program and installed for the
// user under $XDG_DATA_HOME; a list of what was installed, kept in the
// program's data folder, names the files and folders the installation made.
// A listed file counts as the program's own only while it holds what the
// program writes there, for its own client or, with the key that marks it,
// for the client of any other copy of the program (one run from its build
// folder, one installed elsewhere, one moved by an upgrade), or what an
// earlier version wrote there for this client: one that the user changed
// is never written over nor removed.

#include <wx/string.h>

namespace platform {

// Where the templates are and which client the actions run (absolute). The
// templates of the actions earlier versions wrote are in its folder
// "earlier", each named as the template of its action, alone or followed
// by a '.' and more.
struct FileManagerActionsSource {
    wxString templateFolder;
    wxString client;
};

// The templates shipped with the program ("filemanager" beside the
// executable, or "../share/quorvel/filemanager" from its folder) and the
// client installed beside the executable.
FileManagerActionsSource InstalledFileManagerActionsSource();

// Installs the actions of each file manager whose actions can be installed;
// a file manager whose action cannot be made or written, or whose place
// holds a file that is not the program's own, is left out. True when the
// actions of at least one file manager are in place; `error` names each
// file manager left out with the reason (empty when none was). Nothing is
// installed from a client missing or under a data folder whose path holds
// a control character.
bool InstallFileManagerActions(const FileManagerActionsSource& source, wxString& error);
// Removes the listed files that are still the program's own, and the
// folders the installation made when they are empty. True when none of the
// program's own files is left; a file that was changed since is left, no
// longer listed, and `error` names it.
bool RemoveFileManagerActions(const FileManagerActionsSource& source, wxString& error);
// After the program was moved: rewrites for the client of `source` each
// installed action that another copy of the program wrote, unchanged since
// but for the client's path, whose client can no longer be run. Actions of
// another copy still in place, and files not the program's own, are left
// alone. True when nothing needed rewriting or all of it was rewritten;
// false, with each action that could not be and why in `error`.
bool RenewMovedFileManagerActions(const FileManagerActionsSource& source, wxString& error);
// What the Settings box asks: installs the actions when `enable` is set,
// else removes them, with the results above.
bool SetFileManagerActions(bool enable, const FileManagerActionsSource& source, wxString& error);
// True when an installation is recorded and all its files are there.
bool FileManagerActionsInstalled();

// The client's path as a shell's command line needs it quoted.
wxString ShellQuoted(const wxString& argument);
// The argument that ShellQuoted makes `quoted` of; false when it makes no
// argument's quoting.
bool ReadShellQuoted(const wxString& quoted, wxString& argument);

}  // namespace platform
