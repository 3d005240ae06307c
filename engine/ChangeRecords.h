#pragma once

// The change records of a differential or incremental backup's manifest,
// read into memory, and the checked joins through which every path they
// name reaches the disk.

#include <functional>
#include <utility>
#include <vector>

#include <wx/string.h>

struct ManifestFileRecord {
    wxString name;      // path relative to the backed-up folder
    wxString checksum;  // CRC-32, 8 lower-case hexadecimal digits
};

// The records of one manifest, each list in document order.
struct ChangeRecords {
    std::vector<ManifestFileRecord> files;                    // "File"
    std::vector<wxString> folderAdditions;                    // "FolderForAddition" folder
    std::vector<std::pair<wxString, wxString>> fileAdditions; // "FileForAddition" (source, destination)
    std::vector<wxString> fileDeletions;                      // "FileForDeletion" file
    std::vector<wxString> folderDeletions;                    // "FolderForDeletion" folder
    std::vector<std::pair<wxString, wxString>> patches;       // "FileToBePatched" (destination, patchdata)
    // "FolderToBeStamped" (folder, source): a folder added, or whose mode or
    // time changed, takes the mode and time of the archive's folder entry
    // `source` (its name without the trailing '/').
    std::vector<std::pair<wxString, wxString>> folderStamps;
};

// Adds to `records` the change record of an element named `name` below a
// manifest's root, whose attributes `attribute` gives (empty text for one
// it lacks); other elements are passed over. Paths are read back from their
// recorded form (core/RecordedNames.h).
void AddChangeRecord(ChangeRecords& records, const char* name,
                     const std::function<wxString(const char* attribute)>& attribute);

// Joins a recorded relative path onto `folder` (JoinInside) and refuses it
// when a folder on the way below `folder` is a link, so that nothing is
// read, written or removed outside `folder`. The last component may be a
// link: the caller removes it or refuses to write through it.
bool JoinRecordedPath(const wxString& folder, const wxString& relative, wxString& joined);
