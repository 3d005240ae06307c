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
// link.
//
// The restore's threads may report folders at once.

#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

#include <wx/string.h>

#include "platform/FileStamps.h"

namespace platform {

// The mode a restore makes folders with until their own mode is set.
constexpr int kFolderModeWhileWriting = 0700;

class RestoredFolders {
public:
    // `root` is the folder restored into (ending with the separator); the
    // folders are named by their paths below it, native separators.
    explicit RestoredFolders(const wxString& root) : root(root) {}

    // Notes that a restore made the folders parts[from], parts[from + 1],
    // ... on the way to the folder `parts` below the root.
    void Made(const std::vector<wxString>& parts, size_t from);
    // Notes the mode and time the point records for a folder.
    void Record(const wxString& relative, const FileStamp& stamp);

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
        FileStamp stamp;
        // The mode of a folder that stood there before it was opened to its
        // owner; 0 when it was not.
        uint32_t modeBefore = 0;
    };

    wxString root;
    mutable std::mutex mutex;
    std::map<wxString, Folder> folders;  // by path below the root
};

}  // namespace platform
