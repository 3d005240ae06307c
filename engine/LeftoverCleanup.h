#pragma once

// What backups and restores of processes that ended part-way (killed, a
// power cut) leave behind: the temporary files of archives being written,
// and the names reserved for them, in the backup folders, and work folders.
// Every living writer holds these locked, so only those whose lock can be
// taken are removed; nothing else is touched and no link is followed.

#include <vector>

#include <wx/string.h>

class Job;

// Removes, directly in each of `backupFolders`, the unlocked temporary
// archive files (named "<archive>.zip.partial-" and six letters or
// digits) and the unlocked empty files named as archives ("_f", "_d" or
// "_i", a title, "_", a time stamp and ".zip": names reserved for archives
// that never took them), and, directly in `workRoot` when it is a folder of
// this user's and not a link (and, with `markedWorkRoot`, holds the
// program's mark: a folder of the user's that bears the name of the
// program's own is left as it is), the unlocked work folders with their
// content. Only this user's entries go. Returns the full paths removed.
std::vector<wxString> RemoveLeftovers(const std::vector<wxString>& backupFolders, const wxString& workRoot,
                                      bool markedWorkRoot = false);

// The backup folder of a job as it is named, without creating anything;
// empty for a job whose title or destination could not name one.
wxString BackupFolderOf(const Job& job);
