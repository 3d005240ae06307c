#pragma once

// The one rule for what a walk over a folder tree takes: a link to a folder
// is not followed; a link to a regular file counts as that file; FIFOs,
// sockets, devices and dangling links are skipped. The backup walk, the
// source statistics and FolderSize all go through here.

#include <cstdint>
#include <vector>

#include <wx/string.h>

namespace platform {

// Unexamined: an entry whose kind cannot be told (it cannot be examined,
// as in a folder that may be listed but not entered): what it holds is not
// known, which is not the same as nothing.
enum class EntryKind { File, Folder, Skipped, Unexamined };

// A file or folder as the file system knows it, whatever path names it.
struct EntryIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const EntryIdentity& other) const { return device == other.device && inode == other.inode; }
};

struct EntryInfo {
    EntryKind kind = EntryKind::Skipped;
    uint64_t size = 0;        // of a file (of the link's target for a link)
    EntryIdentity identity;   // of a Folder, or a File (the link's target for a link)
    wxString skipReason;      // why a Skipped entry is left out
};

EntryInfo ClassifyEntry(const wxString& path);

// The identity of the folder at `path`, links followed; false when there
// is no folder there.
bool IdentifyFolder(const wxString& path, EntryIdentity& identity);
// The same of a regular file.
bool IdentifyFile(const wxString& path, EntryIdentity& identity);

struct FolderListing {
    bool opened = false;
    int error = 0;                // the system's error when it could not be opened
    std::vector<wxString> names;  // every entry but "." and "..", as the text of its exact bytes
};

// Lists a folder's entries, hidden ones included, in no particular order.
FolderListing ListFolder(const wxString& folder);

}  // namespace platform
