#include "engine/ManifestHeader.h"

#include <algorithm>
#include <cstring>

#include <boost/thread/thread.hpp>

#include "core/AppConstants.h"
#include "core/DataFileLimits.h"
#include "core/ExtractZip.h"
#include "core/Paths.h"
#include "core/XmlParser.h"
#include "core/ZipEntryReader.h"

namespace {

// Where the manifest's name is checked when it is read in memory: a name
// that would land outside a folder is refused there as in an extraction.
const wxString kLookupRoot = wxString(kPathSeparator);

// The manifest is read and unpacked this much at a time: a header takes a
// few hundred bytes.
constexpr size_t kHeaderChunk = 4 * 1024;

bool IsManifestEntry(const wxString& root, const StoredZipName& entry, wxString& target)
{
    return !entry.isFolder && ZipNameTarget(root, entry.name, target) &&
           LastPathComponent(target) == AppConstants::InfoFileName;
}

// Reads the header of the manifest at `index` of `zip`; `inflated` counts
// the bytes unpacked.
bool ParseHeaderOf(const ZipArchive& zip, size_t index, wxXmlDocument& header, uint64_t& inflated)
{
    static const XmlRootChildFilter kHeader = IsManifestHeaderElement;
    constexpr uint64_t kLargest = DataFileLimits::kManifestHeader;
    ZipEntryReader::Buffers buffers = ZipEntryReader::BuffersFor(zip, index, kHeaderChunk);
    ZipEntryReader reader(zip, index, buffers);
    uint64_t parsed = 0;
    const XmlPieces pieces = [&](const char*& data, size_t& size) {
        if (parsed >= kLargest || !reader.Next(data, size))
            return false;
        inflated += size;
        size = static_cast<size_t>(std::min<uint64_t>(size, kLargest - parsed));
        parsed += size;
        return true;
    };
    wxXmlDocument read;
    if (!ParseXmlDocumentHead(pieces, kHeader, read))
        return false;
    // A manifest whose data were all read by then (a small one) is checked
    // whole: its length and CRC-32.
    if (reader.Ended() && reader.Finish() != ZipEntryOutcome::Written)
        return false;
    header = read;
    return true;
}

}  // namespace

bool IsManifestHeaderElement(const char* name)
{
    for (const char* element :
         {"JobName", "JobSource", "SourceFolder", "JobType", "DateTime", "AssociatedParentBackup"}) {
        if (std::strcmp(name, element) == 0)
            return true;
    }
    return false;
}

size_t ManifestIndex(const ZipArchive& zip, const wxString& root, wxString& target)
{
    const wxString rootManifest = root + AppConstants::InfoFileName;
    size_t chosen = zip.Count();
    for (size_t i = 0; i < zip.Count(); ++i) {
        boost::this_thread::interruption_point();
        wxString entryTarget;
        if (!IsManifestEntry(root, zip.Name(i), entryTarget))
            continue;
        if (entryTarget == rootManifest || chosen == zip.Count()) {
            chosen = i;
            target = entryTarget;
        }
        if (entryTarget == rootManifest)
            break;
    }
    return chosen;
}

ManifestHeaderRead ReadManifestHeader(const wxString& archive, wxXmlDocument& header)
{
    boost::this_thread::interruption_point();
    ManifestHeaderRead result;
    ZipArchive zip(archive, ZipDirectoryPart::LastEntry);
    size_t index = 0;
    if (zip.Count() != 1 || zip.RawName(0) != AppConstants::InfoFileName.utf8_string()) {
        result.wholeDirectory = true;
        zip.ReadWholeDirectory();
        wxString target;
        index = ManifestIndex(zip, kLookupRoot, target);
        if (index == zip.Count())
            return result;
    }
    result.read = ParseHeaderOf(zip, index, header, result.inflated);
    return result;
}
