#include "core/ZipNames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/Paths.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kLongestComment = 0xffff;
// A directory larger than this is not believed.
constexpr uint64_t kLargestDirectory = uint64_t(1) << 32;

uint64_t Little(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

class RawFile {
public:
    explicit RawFile(const wxString& path) : file(std::fopen(path.fn_str(), "rb"), std::fclose) {}
    bool IsOpen() const { return file != nullptr; }
    bool Size(uint64_t& size)
    {
        if (::fseeko(file.get(), 0, SEEK_END) != 0)
            return false;
        const off_t end = ::ftello(file.get());
        size = static_cast<uint64_t>(end);
        return end >= 0;
    }
    bool ReadAt(uint64_t offset, std::string& bytes, size_t count)
    {
        bytes.resize(count);
        return ::fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(bytes.data(), 1, count, file.get()) == count;
    }

private:
    std::unique_ptr<FILE, int (*)(FILE*)> file;
};

struct Directory {
    uint64_t start = 0;  // where it begins in the file
    uint64_t size = 0;
    uint64_t entries = 0;
};

// Where the end record stands in the file. It is the one whose comment
// reaches the end of the file (a comment may hold the signature too);
// failing that, the last one.
bool FindEndRecord(RawFile& file, uint64_t fileSize, uint64_t& position, std::string& record)
{
    const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndSize + kLongestComment);
    std::string tail;
    if (fileSize < kEndSize || !file.ReadAt(fileSize - tailSize, tail, static_cast<size_t>(tailSize)))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    size_t found = tail.size();
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (Little(bytes + at, 4) != kEndSignature)
            continue;
        if (found == tail.size())
            found = at;
        if (at + kEndSize + Little(bytes + at + 20, 2) == tail.size()) {
            found = at;
            break;
        }
    }
    if (found == tail.size())
        return false;
    position = fileSize - tailSize + found;
    record = tail.substr(found, kEndSize);
    return true;
}

// Finds the central directory through the end record and, where the
// archive has them, the zip64 records. An archive with bytes in front of it
// is allowed for: the directory is taken to end where the end records begin.
bool FindDirectory(RawFile& file, Directory& directory)
{
    uint64_t fileSize = 0;
    uint64_t endPosition = 0;
    std::string end;
    if (!file.Size(fileSize) || !FindEndRecord(file, fileSize, endPosition, end))
        return false;
    const auto* endFields = reinterpret_cast<const unsigned char*>(end.data());
    directory.entries = Little(endFields + 10, 2);
    directory.size = Little(endFields + 12, 4);
    uint64_t directoryEnd = endPosition;

    std::string locator;
    if (endPosition >= kZip64LocatorSize &&
        file.ReadAt(endPosition - kZip64LocatorSize, locator, kZip64LocatorSize) &&
        Little(reinterpret_cast<const unsigned char*>(locator.data()), 4) == kZip64LocatorSignature) {
        const uint64_t zip64End = Little(reinterpret_cast<const unsigned char*>(locator.data()) + 8, 8);
        std::string record;
        if (!file.ReadAt(zip64End, record, kZip64EndSize))
            return false;
        const auto* fields = reinterpret_cast<const unsigned char*>(record.data());
        if (Little(fields, 4) != kZip64EndSignature)
            return false;
        directory.entries = Little(fields + 32, 8);
        directory.size = Little(fields + 40, 8);
        directoryEnd = zip64End;
    }
    if (directory.size > directoryEnd || directory.size > kLargestDirectory)
        return false;
    directory.start = directoryEnd - directory.size;
    return true;
}

}  // namespace

ExactNameZipEntry::ExactNameZipEntry(const wxString& name) : exactName(name)
{
    // The library keeps a name of its own as well, which its edge rules may
    // change; only GetName is used to write the headers.
    SetName(name, wxPATH_UNIX);
    SetIsDir(name.EndsWith("/"));
}

wxString ExactNameZipEntry::GetName(wxPathFormat format) const
{
    if (format == wxPATH_UNIX)
        return exactName;
    return wxZipEntry::GetName(format);
}

bool ReadStoredZipNames(const wxString& archive, std::vector<StoredZipName>& names)
{
    names.clear();
    RawFile file(archive);
    Directory directory;
    std::string bytes;
    if (!file.IsOpen() || !FindDirectory(file, directory) ||
        !file.ReadAt(directory.start, bytes, static_cast<size_t>(directory.size)))
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 0;
    while (at + kCentralSize <= bytes.size() && Little(data + at, 4) == kCentralSignature) {
        const size_t nameLength = Little(data + at + 28, 2);
        const size_t extraLength = Little(data + at + 30, 2);
        const size_t commentLength = Little(data + at + 32, 2);
        if (at + kCentralSize + nameLength > bytes.size())
            return false;
        const std::string raw(bytes, at + kCentralSize, nameLength);
        StoredZipName stored;
        stored.name = wxString::FromUTF8(raw.data(), raw.size());
        if (stored.name.empty() != raw.empty())
            return false;
        stored.isFolder = !raw.empty() && raw.back() == '/';
        if (stored.isFolder)
            stored.name.RemoveLast();
        names.push_back(stored);
        at += kCentralSize + nameLength + extraLength + commentLength;
    }
    // An archive without zip64 records counts its entries in 16 bits.
    return names.size() == directory.entries || (names.size() & 0xffff) == directory.entries;
}

wxString NativeZipName(const wxString& storedName)
{
    wxString name = storedName;
    if (kPathSeparator != '/')
        name.Replace("/", wxString(kPathSeparator));
    return name;
}

bool ZipNameTarget(const wxString& root, const wxString& storedName, wxString& target)
{
    return JoinInside(root, NativeZipName(storedName), target);
}
