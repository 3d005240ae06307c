#pragma once

// The index of a job's past operations ("recent.qvr" in the job's folder of
// the logs folder) as the list of past operations reads it: each fill lists
// the operations whose log files are still there, deletes the log files that
// are older or larger than the clean-up limits, drops their entries and
// saves the index back. A listed log file that group or others may read
// (an earlier version wrote them so) is made the user's alone; nothing
// else in the job's log folder, which may be a folder of the user's, and
// not the folder itself, changes its mode.
//
// Whatever the index says, only the job's own log files are listed, opened
// or deleted: regular files directly in the job's log folder whose names end
// in ".txt". An entry that names anything else (the index itself, another
// folder, "..", a link, a name that is too long) gets no row and stays in
// the index untouched. A log file that could not be deleted stays listed
// and keeps its entry. An index that came along with a home restored for
// another home folder names its log files in the job's folder of that
// home's default logs folder: such an entry lists the log file of that name
// in the job's log folder.
//
// Threads: any thread; the index itself is guarded by RecentLogsLock().

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include <sys/types.h>

#include <wx/datetime.h>
#include <wx/string.h>

#include "core/ui/SortValue.h"

// The one lock that keeps every writer and reader of the jobs' indexes of
// past operations apart (the engine appends to an index when an operation
// ends).
std::mutex& RecentLogsLock();

// The settings "DeleteLogsOlderThan" (days) and "DeleteLogsLargerThan"
// (megabytes); 0 switches a rule off.
struct LogCleanupLimits {
    int32_t olderThanDays = 0;
    int32_t largerThanMegabytes = 0;

    // The limits from the settings store; a missing setting counts as 0.
    static LogCleanupLimits FromSettings();
};

// One listed past operation: the texts of the list's five columns, and the
// values the columns of the time it began and of its duration sort by (none
// for a duration that is not in its usual form). As an entry of the index
// (AddEntry), `began` is in the index's own form, "2016-05-14-13:45:10", and
// the values are not used.
struct PastOperationRow {
    wxString began;
    wxString execution;
    wxString duration;
    wxString status;
    wxString file;
    SortValue beganValue{};
    SortValue durationValue{};
};

class RecentIndexCleaner {
public:
    // `jobLogFolder`: the job's folder of the logs folder, ending with the
    // separator.
    explicit RecentIndexCleaner(const wxString& jobLogFolder);

    // The folder of a job's log files: the logs folder in use
    // (LogsFolderInUse: the one chosen in Settings where it can be used,
    // else the default one) joined with the job's title, ending with the
    // separator.
    static wxString JobLogFolder(const wxString& jobTitle);

    const wxString& IndexPath() const { return indexPath; }

    // Reads the index, applies the limits at `now`, saves the index back
    // (replacing it whole) and returns the rows, in the index's order. No
    // index, or one that cannot be read, gives no rows and is left alone.
    std::vector<PastOperationRow> Fill(const LogCleanupLimits& limits, const wxDateTime& now);

    // True when `path` names one of the job's log files: a regular file (not
    // a link) directly in the job's log folder, its name ending in ".txt".
    bool IsOwnLogFile(const wxString& path);

    // The job's log file that `path`, as an index or a marker names it,
    // stands for: `path` itself when it is one of the job's log files; for
    // a log file in the job's folder of another home's default logs folder
    // (brought along with the home), the log file of its name in the job's
    // log folder. Empty when there is none.
    wxString LogFileHere(const wxString& path);

    // Deletes one of the job's log files; false, with nothing deleted, for
    // any other path or when the file could not be removed.
    bool DeleteLogFile(const wxString& path);

    // Appends the entry to the index at `indexPath`, which is made when it
    // is not there, unless the index lists its log file already. False when
    // the index could not be read (left as it is) or written (`why`, when
    // given, then names the file and the reason).
    static bool AddEntry(const wxString& indexPath, const PastOperationRow& entry, wxString* why = nullptr);
    // True when the index at `indexPath` can be read and lists `logFile`.
    static bool ListsLogFile(const wxString& indexPath, const wxString& logFile);

    // Whether a log file of this age and size breaks one of the limits.
    static bool BreaksLimits(const LogCleanupLimits& limits, int64_t nowMilliseconds, int64_t modifiedMilliseconds,
                             uint64_t size);

private:
    struct FileFacts {
        int64_t modifiedMilliseconds = 0;
        uint64_t size = 0;
        mode_t mode = 0;
    };
    // The file's facts when it is one of the job's log files.
    bool OwnLogFileFacts(const wxString& path, FileFacts& facts);
    // LogFileHere, with the file's facts.
    wxString FindLogFile(const wxString& path, FileFacts& facts);
    bool IsTheLogFolder(const wxString& folder);
    // Where the log file that the index names in the job's folder of
    // another home's default logs folder lies now: the file of its name in
    // the job's log folder. Empty for any other path.
    wxString BroughtAlong(const wxString& path) const;

    wxString folder;
    wxString indexPath;
    // The job's log folder with every link resolved; empty when it does
    // not exist.
    std::string resolvedFolder;
    // Folders named by the index, and whether each is the job's log folder.
    std::map<wxString, bool> checkedFolders;
};
