#pragma once

// Writes the point of a backup chain (engine/ChainPoint.h) into a folder:
// its folders, then each of its files once, from the archive entry that
// holds it and the patches of later steps, replacing what stands at its
// name (a file or a link; never through a link), with the mode and time the
// backup recorded; then, deepest first, the mode and time the chain recorded of
// each folder (platform/RestoredFolders.h): until then the folders it makes
// are open to their owner alone. Two files of the point whose names a drive
// that does not tell case takes for one: the second is not written, and is
// named. Nothing else in the folder is touched. A name where the folder
// holds a folder and the point a file, or the reverse, is not replaced: it
// is named with the reason, as is every file that could not be written.

#include <set>
#include <string>

#include <wx/string.h>

#include "platform/RestoredFolders.h"

class ChainPoint;
class Job;

// What became of the point's files, by key (ChainPoint::Files).
struct PointWriting {
    int written = 0;
    std::set<std::string> notWritten;  // named in the log with the reason (or their folder was)
    std::set<std::string> damaged;     // their data could not be had (named)
    int foldersNotMade = 0;            // folders of the point that could not be made (named)
    std::set<size_t> unreadArchives;   // the chain's archives an entry of which could not be read whole
};

// Writes `point` into `root` (an existing folder, ending with the
// separator), which takes what `restoredRoot` records at the end, after
// the folders below it. With `report`, each file written is shown as the
// job's task text and counted on its progress.
PointWriting WriteChainPoint(const ChainPoint& point, const wxString& root, const Job& job, bool report,
                             const platform::RestoredRoot& restoredRoot = platform::RestoredRoot());
