#pragma once

#include <vector>

#include <wx/string.h>

class wxZipEntry;
class wxZipInputStream;

// Unpacks every entry of the zip archive into `destination` (created with
// its parents when missing), in archive order, with a thread interruption
// point before each entry. Entry names are read as UTF-8; an entry whose
// name would land outside `destination` is refused and its name added to
// `refused`. Returns false when the archive cannot be read to its end or a
// file cannot be written.
bool ExtractZip(const wxString& zipPath, const wxString& destination,
                std::vector<wxString>* refused = nullptr);

// The entry's name with the platform's separator (zip names use '/';
// archives made elsewhere may use '\\': both separate).
wxString NativeEntryName(const wxZipEntry& entry);

// Where the entry lands below `root`; false for a name that would land
// outside it.
bool ZipEntryTarget(const wxString& root, const wxZipEntry& entry, wxString& target);

// Copies the current entry's data into a new file at `target` (a link
// standing there is removed first, never written through), replacing a
// file that is there. False when the data cannot be read whole (a damaged
// archive) or written; a partial file is then removed.
bool WriteZipEntryTo(wxZipInputStream& zip, const wxZipEntry& entry, const wxString& target);
