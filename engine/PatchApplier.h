#pragma once

// Turns the version of one file that a backup's reference held into the
// version the backup recorded, by applying the file's patch information
// file and patch data file (engine/PatchInfo.h) in place.
//
// Everything the records say is checked before the first byte is written:
// the kind, the final size, every block (at most one block long, at a block
// boundary, ascending, inside the final length), the final size (filled by
// the target and the blocks or the tail: a grown file's last block ends at
// its final size), the data file (inside the extraction folder, long enough
// for every block or the tail) and the target (a regular file reached
// without a link). A patch that fails a check leaves the target as it was.
// A patch that changes no byte needs no data file and leaves the target's
// bytes alone.

#include <vector>

#include <wx/string.h>

class PatchApplier {
public:
    // `targetFile` holds the earlier version; `patchInfoFile` is the patch
    // information file; `baseFolder` (ending with the separator) is the folder
    // the backup was extracted into, against which the data file's recorded
    // path is resolved.
    PatchApplier(const wxString& targetFile, const wxString& patchInfoFile, const wxString& baseFolder);

    // Applies the patch once. False, with the reason in `why`, when the
    // records are not sound or the target could not be rewritten whole.
    bool Apply(wxString* why = nullptr);
    // The system's reason (an errno value) when Apply failed because the
    // target could not be written; 0 otherwise.
    int WriteError() const { return writeError; }

private:
    bool WriteFailed(wxString* why, const wxString& what);

    wxString targetFile;
    wxString patchInfoFile;
    wxString baseFolder;
    std::vector<char> buffer;
    int writeError = 0;
};
