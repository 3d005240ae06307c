#pragma once

// The header of a backup's manifest, read from its archive: the job's name
// and source, the source folder's mode and time, the backup's kind,
// creation date and parent. The writers put the manifest last in the
// archive and its header first in the manifest, so a header read finds the
// manifest from the end of the archive's directory and unpacks the manifest
// only as far as its header: its time and memory do not grow with the
// backup's files, nor with what the archive claims of the manifest. The
// header's elements are found by name: where they do not all come before
// the first record, the manifest is read on for them, never further than
// DataFileLimits::kManifestHeader.

#include <cstddef>
#include <cstdint>

#include <wx/string.h>
#include <wx/xml/xml.h>

class ZipArchive;

// What a header read did.
struct ManifestHeaderRead {
    // The header was read whole and well-formed, and what could be checked
    // of the bytes read holds.
    bool read = false;
    // The archive's whole directory was read to find the manifest: its last
    // entry is no manifest in its place (an archive made otherwise).
    bool wholeDirectory = false;
    // The bytes of the manifest unpacked.
    uint64_t inflated = 0;
};

// Whether an element directly below a manifest's root belongs to its
// header.
bool IsManifestHeaderElement(const char* name);

// Reads the header of the archive's manifest into `header`: its root with
// the header's elements, in the manifest's order, up to the first element
// met once all those it needs are found (the job's name and source, the
// kind, the date, and the parent of a differential or incremental backup).
// The manifest is the archive's last entry when that is ".quorvelinfo" and
// its local header agrees with it; otherwise the one ManifestIndex would
// choose, found in the whole directory without keeping its other entries. Checked are the entry's local
// header, the compressed data and the document as far as they are read,
// and a header no longer than DataFileLimits::kManifestHeader; a manifest
// whose data were all read by the header's end (a small one), its length
// and CRC-32 too.
// `header` is left as it was where the read failed. A thread interruption
// point comes first.
ManifestHeaderRead ReadManifestHeader(const wxString& archive, wxXmlDocument& header);

// The index of the archive's manifest, `target` its path below `root`;
// Count() when there is none. The archive's own manifest is the one at its
// root, the last there where there are more (the writers write it last,
// and an extraction leaves the last of entries of one name). A manifest
// deeper inside belongs to a restored backup that was itself backed up;
// the first of them is used only when the archive has none at its root.
// Names that would land outside `root` are passed over.
size_t ManifestIndex(const ZipArchive& zip, const wxString& root, wxString& target);
