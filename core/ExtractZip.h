#pragma once

#include <vector>

#include <wx/string.h>

// Unpacks every entry of the zip archive into `destination` (created with
// its parents when missing), in archive order, with a thread interruption
// point before each entry. Entry names are read as UTF-8; an entry whose
// name would land outside `destination` is refused and its name added to
// `refused`. Returns false when the archive cannot be read to its end or a
// file cannot be written.
bool ExtractZip(const wxString& zipPath, const wxString& destination,
                std::vector<wxString>* refused = nullptr);
