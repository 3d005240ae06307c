#pragma once

// Reading the "File" records of a backup's manifest while the file is
// parsed: the manifest of a large backup is never held as a document. Each
// record gives the bytes of its file's name (read back from the recorded
// form, core/RecordedNames.h) and the checksum text it records.

#include <functional>
#include <string>

#include <wx/string.h>

using ManifestFileHandler = std::function<void(std::string name, std::string checksum)>;

// Hands each "File" element below the manifest's root to `take`, in
// document order. False when the file cannot be read or holds no
// well-formed document. A cancel (a thread interruption) is seen every so
// many records and at the end.
bool ReadManifestFiles(const wxString& manifest, const ManifestFileHandler& take);
