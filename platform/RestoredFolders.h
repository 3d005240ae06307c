#pragma once

// The folders a restore writes into, and the permission bits and
// modification time each is to take once its content is written.
//
// While a restore writes, a folder it makes is open to its owner alone
// (kFolderModeWhileWriting), and a folder of the restored point that
// already stood in the target keeps its mode, its owner given whatever
// right it lacks to write into it. Then, deepest folders first (writing
// into a folder changes its time, and a folder of mode 0500 could not be
// written into), each folder of the point takes the mode and time the
// backup recorded for it, and a folder the restore made without such a
// record takes the default mode of a new folder. Set-id and sticky bits are
// never set. Every folder is reached below the root without following a
// link. The root itself (the job's folder inside the folder the user
// chose) is one of them when the backup records the mode and time of its
// source folder (RecordRoot); otherwise it is left as it was made.
//
// On a drive that does not tell upper from lower case, two files of the
// point whose names differ only in case are one file: the second is not
// written over the first, and is named instead (CommitFile).
//
// The restore's threads may report folders at once.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/CaseFoldedNames.h"
#include "platform/FileStamps.h"

namespace platform {

// The mode a restore makes folders with until their own mode is set.
constexpr int kFolderModeWhileWriting = 0700;

class ConfinedFolder;
class ConfinedNewFile;
class FileSystemFlush;

// The folder a restore writes into: the mode and time the backup records
// of its source folder, when it does, and whether the restore made it; and
// the flush at the restore's end, which is to meet every file system the
// restore writes on (none: a work folder, never flushed).
struct RestoredRoot {
    std::optional<FileStamp> recorded;
    bool made = false;
    FileSystemFlush* flush = nullptr;
};

class RestoredFolders {
public:
    // `root` is the folder restored into (ending with the separator); the
    // folders are named by their paths below it, native separators.
    explicit RestoredFolders(const wxString& root) : root(root) {}

    // Notes that a restore opened `folder`, the folder `parts` below the
    // root, to write into it (not open: it could not be), making the
    // folders parts[firstMade], parts[firstMade + 1], ... on the way; the
    // flush at the end meets its file system.
    void Opened(const ConfinedFolder& folder, const std::vector<wxString>& parts, size_t firstMade);
    // Notes the mode and time the point records for a folder.
    void Record(const wxString& relative, const FileStamp& stamp);
    // Notes what is recorded of the root; without a record it is left as
    // it is. Takes the root's flush.
    void RecordRoot(const RestoredRoot& restoredRoot);
    // Notes that a file was written into the folder `parts` below the root.
    void WroteInto(const std::vector<wxString>& parts);

    // Before anything is written, on one thread: notes the path (relative,
    // its bytes) of each file the restore writes.
    void NoteFile(std::string_view relative) { names.Add(relative); }
    // Whether the file at `relative` may be one with another file of the
    // restore on a drive that does not tell case: such files are written
    // one at a time.
    bool MayShareName(const wxString& relative) const;
    bool AnyMayShareName() const { return names.Any(); }
    // Gives the new file `file` its name, that of `relative`, in the open
    // folder `folder` (ConfinedNewFile::Commit), unless that name stands,
    // on this drive, for a file this restore wrote under another spelling:
    // then nothing is replaced and `sameName` receives that file's path
    // below the root.
    bool CommitFile(const ConfinedFolder& folder, const wxString& relative, ConfinedNewFile& file,
                    wxString& sameName);

    // Before anything is written: gives the owner every right on each
    // folder recorded so far that already stands below the root and lacks
    // one, so that the point's files can be written into it. A folder whose
    // record carries no mode takes back the mode it had (Apply).
    void OpenRecordedToOwner();

    // A folder whose mode and time could not be set, and the system's
    // reason (an errno value).
    struct NotStamped {
        wxString relative;
        int error = 0;
        bool restored = false;  // the restore made it or wrote into it
    };
    // Once every file is written: sets the mode and time of every folder
    // noted, deepest first. A folder that is not there (it could not be
    // made) is passed over.
    std::vector<NotStamped> Apply() const;

    // The log line for a folder whose mode and time could not be set.
    static wxString NotStampedLine(const wxString& root, const NotStamped& folder);

private:
    struct Folder {
        bool made = false;
        bool recorded = false;
        bool written = false;  // a file or folder was made in it
        FileStamp stamp;
        // The mode of a folder that stood there before it was opened to its
        // owner; 0 when it was not.
        uint32_t modeBefore = 0;
    };

    wxString root;
    FileSystemFlush* flush = nullptr;
    mutable std::mutex mutex;
    std::map<wxString, Folder> folders;  // by path below the root
    CaseFoldedNames names;
    std::mutex namesMutex;
    // The files written whose names may be one with another's, by their
    // folded paths: their paths below the root (bytes).
    std::map<std::string, std::vector<std::string>> writtenByFoldedName;
};

}  // namespace platform
