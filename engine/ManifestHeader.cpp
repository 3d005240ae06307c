#include "engine/ManifestHeader.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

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

// Chooses the archive's manifest among its entries, met in the directory's
// order: the last at its root, as the writers write it last (and as an
// extraction leaves the last of two entries of one name); failing one, the
// first deeper inside.
class ManifestChoice {
public:
    explicit ManifestChoice(const wxString& root) : root(root) {}

    // Whether the entry of that name is now the one chosen.
    bool Takes(const StoredZipName& entry)
    {
        wxString target;
        if (!IsManifestEntry(root, entry, target))
            return false;
        const bool atRoot = target == root + AppConstants::InfoFileName;
        if (!atRoot && !chosen.empty())
            return false;
        chosen = target;
        return true;
    }
    const wxString& Target() const { return chosen; }

private:
    const wxString root;
    wxString chosen;
};

// Which of the manifest root's children a header read keeps, in whatever
// order they come: the header's elements, the first of each kind counting.
// The header ends before the first element met once every element it needs
// has been found (a full backup records no parent); the others are passed
// over meanwhile.
class HeaderElements {
public:
    XmlHeadStep Choose(const char* name, const char* const* attributes)
    {
        if (AllFound())
            return XmlHeadStep::End;
        if (!IsManifestHeaderElement(name))
            return XmlHeadStep::PassOver;
        found.insert(name);
        if (std::strcmp(name, "JobType") == 0 && !typeFound) {
            typeFound = true;
            type = XmlAttribute(attributes, "Type");
        }
        return XmlHeadStep::Keep;
    }

private:
    bool AllFound() const
    {
        for (const char* needed : {"JobName", "JobSource", "JobType", "DateTime"}) {
            if (!found.count(needed))
                return false;
        }
        const bool hasParent = type == "Differential" || type == "Incremental";
        return !hasParent || found.count("AssociatedParentBackup");
    }

    std::set<std::string> found;
    bool typeFound = false;
    wxString type;
};

// Reads the header of the manifest at `index` of `zip`; `inflated` counts
// the bytes unpacked.
bool ParseHeaderOf(const ZipArchive& zip, size_t index, wxXmlDocument& header, uint64_t& inflated)
{
    HeaderElements elements;
    const XmlHeadChooser choose = [&elements](const char* name, const char* const* attributes) {
        return elements.Choose(name, attributes);
    };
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
    if (!ParseXmlDocumentHead(pieces, choose, read))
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
    ManifestChoice choice(root);
    size_t chosen = zip.Count();
    for (size_t i = 0; i < zip.Count(); ++i) {
        boost::this_thread::interruption_point();
        if (choice.Takes(zip.Name(i)))
            chosen = i;
    }
    if (chosen != zip.Count())
        target = choice.Target();
    return chosen;
}

ManifestHeaderRead ReadManifestHeader(const wxString& archive, wxXmlDocument& header)
{
    boost::this_thread::interruption_point();
    ManifestHeaderRead result;
    ZipArchive zip(archive, ZipDirectoryPart::LastEntry);
    size_t index = 0;
    if (zip.Count() != 1 || zip.RawName(0) != AppConstants::InfoFileName.utf8_string()) {
        // Only the manifest is kept of the directory: an archive of very
        // many entries costs the time of reading them, not the memory.
        result.wholeDirectory = true;
        ManifestChoice choice(kLookupRoot);
        const std::string manifestName = AppConstants::InfoFileName.utf8_string();
        zip.ReadWholeDirectoryKeeping([&](const std::string& raw) {
            // Most entries are told apart by their bytes alone, without
            // making a path of each.
            StoredZipName name;
            return raw.find(manifestName) != std::string::npos && StoredNameOf(raw, name) && choice.Takes(name);
        });
        if (zip.Count() == 0)
            return result;
    }
    result.read = ParseHeaderOf(zip, index, header, result.inflated);
    return result;
}
