/*
 * Writes and reads the manifest element that records the source folder's own permission bits and
 * modification time. AddSourceFolderRecord appends it to the manifest's root while a backup is
 * written, and SourceFolderStampOf turns its two attributes back into a folder stamp.
 * SourceFolderRecordOf finds the manifest entry in an archive and streams its bytes through a
 * ZipEntryReader to ReadSourceFolderRecord.
 */
#include "engine/SourceFolderRecord.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include <wx/xml/xml.h>

#include "core/AppConstants.h"
#include "core/ExtractZip.h"
#include "core/ZipEntryReader.h"
#include "engine/ManifestFiles.h"

namespace {

// The whole text as a number in `base`; false for anything else.
bool ParseWhole(const wxString& text, int base, long long& value)
{
    const std::string bytes = text.utf8_string();
    // Needed because strtoll on an empty text leaves `end` at the terminator with value 0, which
    // would otherwise pass as a valid 0.
    if (bytes.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(bytes.c_str(), &end, base);
    // ERANGE on overflow fails the parse, and `end` must reach the terminator, so "12x" fails.
    // strtoll still accepts leading spaces and a sign, so the callers' range checks catch a
    // negative mode.
    return errno == 0 && end && *end == '\0';
}

}  // namespace

void AddSourceFolderRecord(wxXmlNode* root, const wxString& folder)
{
    platform::FileStamp stamp;
    if (!platform::StampOf(folder, stamp))
        return;
    auto* element = new wxXmlNode(wxXML_ELEMENT_NODE, kSourceFolderElement);
    // Masking keeps the permission, setuid, setgid and sticky bits and drops the file type: a
    // folder with mode 040755 is written as "0755".
    element->AddAttribute("Mode", wxString::Format("%04o", stamp.mode & 07777));
    element->AddAttribute("Modified", wxString::Format("%lld", static_cast<long long>(stamp.modified)));
    root->AddChild(element);
}

std::optional<platform::FileStamp> SourceFolderStampOf(const std::function<wxString(const char*)>& attribute)
{
    long long mode = 0;
    long long modified = 0;
    // Mode is read in octal and must fit 07777: "0700" gives 448, while "10000" (4096) is refused.
    if (!ParseWhole(attribute("Mode"), 8, mode) || mode < 0 || mode > 07777 ||
        !ParseWhole(attribute("Modified"), 10, modified))
        return std::nullopt;
    platform::FileStamp stamp;
    // The type bit dropped on writing is put back, so the stamp describes a folder.
    stamp.mode = S_IFDIR | static_cast<uint32_t>(mode);
    stamp.modified = static_cast<int64_t>(modified);
    return stamp;
}

std::optional<platform::FileStamp> SourceFolderRecordOf(const ZipArchive& archive)
{
    // The manifest is the archive's last entry.
    const std::string name = AppConstants::InfoFileName.utf8_string();
    // Counts down from Count()-1 to 0 without size_t underflow; an empty archive runs no iteration
    // and yields nullopt.
    for (size_t i = archive.Count(); i-- > 0;) {
        if (archive.RawName(i) != name)
            continue;
        // The buffers are declared before the reader, so they outlive it.
        ZipEntryReader::Buffers buffers = ZipEntryReader::BuffersFor(archive, i);
        ZipEntryReader reader(archive, i, buffers);
        // Only the first match from the end is read; any earlier entry with the same name is never
        // looked at.
        return ReadSourceFolderRecord([&reader](const char*& data, size_t& size) { return reader.Next(data, size); });
    }
    return std::nullopt;
}
