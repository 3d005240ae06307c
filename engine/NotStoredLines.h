#pragma once

// The closing lines of a backup that could not read all it met: the files,
// the folders and the entries that could not even be examined, each
// counted on a line of its own (none when it read everything). Each file
// or folder was named in the log as it was met. Joined, the lines are the
// reason the backup's notification gives for completing with warnings.

#include <wx/arrstr.h>
#include <wx/string.h>

wxArrayString NotStoredLines(int unreadFiles, int unreadFolders, int unexaminedEntries);

// The last line of a backup of the kind `type` ("Full", "Differential",
// "Incremental"): completed successfully, or with warnings where something
// could not be read.
wxString CompletedLine(const wxString& type, bool leftSomethingOut);
