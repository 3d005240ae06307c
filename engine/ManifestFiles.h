#pragma once

// Reading the records of a backup's manifest while it is parsed: the
// manifest of a large backup is never held as a document. Each "File"
// record gives the bytes of its file's name (read back from the recorded
// form, core/RecordedNames.h) and the checksum text it records.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <wx/string.h>

#include "platform/FileStamps.h"

using ManifestFileHandler = std::function<void(std::string name, std::string checksum)>;

// Hands each "File" element below the manifest's root to `take`, in
// document order. False when the file cannot be read or holds no
// well-formed document. A cancel (a thread interruption) is seen every so
// many records and at the end.
bool ReadManifestFiles(const wxString& manifest, const ManifestFileHandler& take);

struct ChangeRecords;
// Gives the next piece of a manifest's bytes; false at their end.
using ManifestPieces = std::function<bool(const char*& data, size_t& size)>;

// Reads a manifest handed over in pieces in one pass: its "File" records go
// to `files` (when given), its change records into `changes` (when given),
// the mode and time it records of the source folder
// (engine/SourceFolderRecord.h) into `sourceFolder` (when given; left empty
// when it records none). False when the pieces hold no well-formed
// document.
bool ReadManifest(const ManifestPieces& pieces, const ManifestFileHandler* files, ChangeRecords* changes,
                  std::optional<platform::FileStamp>* sourceFolder = nullptr);

// Reads the manifest file at `manifest` in one pass as ReadManifest does:
// in pieces, never held whole. False also when the file cannot be read.
bool ReadManifestFile(const wxString& manifest, const ManifestFileHandler* files, ChangeRecords* changes);

// Reads the header of a manifest, up to its first record: the mode and time
// it records of the source folder; empty when it records none.
std::optional<platform::FileStamp> ReadSourceFolderRecord(const ManifestPieces& pieces);
