#pragma once

// The closing lines of a backup that could not read all it met: the files,
// the folders and the entries that could not even be examined, each
// counted on a line of its own (none when it read everything). Each file or folder was named in the log as it was
// met. Joined, the lines are the reason the backup's notification gives
// for completing with warnings.

#include <wx/string.h>
#include <wx/arrstr.h>

wxArrayString NotStoredLines(int unreadFiles, int unreadFolders, int unexaminedEntries);
