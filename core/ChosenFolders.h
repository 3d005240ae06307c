#pragma once

// The folders Settings may choose in place of the program's own: the
// temporary folder ("TempFolder") and the logs folder ("LogsFolder"). A
// chosen folder is used while it can be. Where it cannot (missing and not
// to be made, not a folder, not writable, another user's private folder),
// the default folder is used in its place and the user is told, once in
// the program's run for each folder, which folder and why; the setting
// stays as chosen, so that the folder is used again once it can be, until
// another one is chosen.

#include <wx/string.h>

// Why the program cannot keep its files in `folder` now; empty when it
// can. A missing folder is made, with its missing parents, private to the
// user; a link to a folder is followed.
wxString WhyChosenFolderCannotBeUsed(const wxString& folder);

// The folder chosen for `key` ("TempFolder" or "LogsFolder"), with
// separator, when one is chosen and can be used; empty otherwise. Any
// thread.
wxString UsableChosenFolder(const wxString& key);

// The folder the operations' logs and their indexes go to: the chosen one
// where it can be used, else the default one (LogsFolder, made when
// missing). With separator. Any thread.
wxString LogsFolderInUse();

// At start: a chosen logs folder that cannot be used is told from the start
// on, not only once an operation ends.
void CheckLogsFolderAtStart();
