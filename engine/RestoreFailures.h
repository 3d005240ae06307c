#pragma once

// What the restores of every kind share when they cannot restore
// everything: the job's folder inside the chosen folder made without ever
// following a link in its place, the partial files of a restore cut off
// removed, and the last line, whose counts add up to the restored point's
// files (the backup's manifest is none of them).

#include <set>
#include <string>

#include <wx/string.h>

#include "platform/FileSystemFlush.h"
#include "platform/RestoredFolders.h"

struct BackupHeader;
class Job;
class WorkerFailure;

// What became of the files of the point a restore gives.
struct RestoreCounts {
    int restored = 0;
    int notWritten = 0;  // named with the reason
    int damaged = 0;     // their data could not be read whole, or do not match their checksum
    int missing = 0;     // recorded, but the backups do not hold them
    int notBackedUp = 0; // recorded as not read when the backup was made: no failure
    // False when the flush of what the restore wrote failed: the files
    // counted as restored were written, but may not be on the disk.
    bool onDisk = true;

    bool AllRestored() const { return notWritten == 0 && damaged == 0 && missing == 0; }
};

// The last line of a restore that did not restore everything; `kind` is
// "Full", "Differential" or "Incremental". Files written that may not be on
// the disk are not called restored.
wxString RestoreFailedLine(const wxString& kind, const RestoreCounts& counts);

// Fails the operation where the backup at `archive`, which is there, cannot
// be read (named with the system's reason) or cannot be read whole, so that
// its header read as `header` knows no kind (NotReadWholeLine): a backup
// damaged or cut short is not taken for a missing one.
void FailIfBackupNotReadWhole(const wxString& archive, const BackupHeader& header);

// Makes the job's folder `folder` (ending with the separator) inside the
// folder the user chose, that one too when it is missing. Empty when the
// restore may write into it; otherwise the line that names it and why not:
// a symbolic link in its place is never followed, a file there is no
// folder, and a folder that cannot be made is named with the system's
// reason. With `root` holding the mode and time the backup records of its
// source folder, a folder made is open to its owner alone until it takes
// them, and `root` tells that it was made.
wxString MakeRestoreFolder(const wxString& folder, platform::RestoredRoot* root = nullptr);

// Removes the partial files that a restore cut off (the program killed) left
// in `root` and in each of `folders` below it (relative, native
// separators), before anything is written there.
void RemovePartialFilesOfRestore(const wxString& root, const std::set<std::string>& folders);

// Flushes to disk what the restore wrote (platform/FileSystemFlush.h), so
// that it is there before the restore says it is done. False when what was
// written may not be on the disk: each file system so is named in the log,
// by the folder where the restore met it, with the system's reason; the
// restore fails.
bool FlushRestoredFiles(const platform::FileSystemFlush& flush, const Job& job);

// Shows in the job's status line the line that ends a restore failing with
// `failure`: its own, or the last line logged when the reason was logged
// already.
void ShowFailureInStatusLine(const WorkerFailure& failure, const Job& job);
