#include "core/ZipNames.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/LittleEndian.h"
#include "core/OpenForReading.h"
#include "core/Paths.h"
#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"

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

// An open file read at offsets. Error() tells the system's reason where
// reading failed; a read past the end (a file cut short) is no error of the
// system's.
class RawFile {
public:
    explicit RawFile(int fd) : fd(fd) {}
    int Error() const { return error; }
    bool Size(uint64_t& size)
    {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            return Failed();
        size = static_cast<uint64_t>(info.st_size);
        return true;
    }
    bool ReadAt(uint64_t offset, std::string& bytes, size_t count)
    {
        bytes.resize(count);
        for (size_t done = 0; done < count;) {
            const ssize_t got = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Failed();
            if (got == 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }

private:
    bool Failed()
    {
        error = errno;
        return false;
    }

    int fd;
    int error = 0;
};

struct Directory {
    uint64_t start = 0;          // where it begins in the file
    uint64_t recordedStart = 0;  // where the end records say it begins
    uint64_t size = 0;
    uint64_t entries = 0;
};

// Where the end record stands in the file. It is the one whose comment
// reaches the end of the file (a comment may hold the signature too);
// failing that, the last one. An archive without a comment, as the
// program writes them, has it in its last bytes: those are read first.
bool FindEndRecord(RawFile& file, uint64_t fileSize, uint64_t& position, std::string& record)
{
    if (fileSize < kEndSize)
        return false;
    std::string last;
    if (!file.ReadAt(fileSize - kEndSize, last, kEndSize))
        return false;
    const auto* lastFields = reinterpret_cast<const unsigned char*>(last.data());
    if (ReadLittleEndian(lastFields, 4) == kEndSignature && ReadLittleEndian(lastFields + 20, 2) == 0) {
        position = fileSize - kEndSize;
        record = std::move(last);
        return true;
    }
    const uint64_t tailSize = std::min<uint64_t>(fileSize, kEndSize + kLongestComment);
    std::string tail;
    if (!file.ReadAt(fileSize - tailSize, tail, static_cast<size_t>(tailSize)))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    size_t found = tail.size();
    for (size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        if (ReadLittleEndian(bytes + at, 4) != kEndSignature)
            continue;
        if (found == tail.size())
            found = at;
        if (at + kEndSize + ReadLittleEndian(bytes + at + 20, 2) == tail.size()) {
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
    directory.entries = ReadLittleEndian(endFields + 10, 2);
    directory.size = ReadLittleEndian(endFields + 12, 4);
    directory.recordedStart = ReadLittleEndian(endFields + 16, 4);
    uint64_t directoryEnd = endPosition;

    std::string locator;
    if (endPosition >= kZip64LocatorSize &&
        file.ReadAt(endPosition - kZip64LocatorSize, locator, kZip64LocatorSize) &&
        ReadLittleEndian(reinterpret_cast<const unsigned char*>(locator.data()), 4) == kZip64LocatorSignature) {
        const uint64_t zip64End = ReadLittleEndian(reinterpret_cast<const unsigned char*>(locator.data()) + 8, 8);
        std::string record;
        if (!file.ReadAt(zip64End, record, kZip64EndSize))
            return false;
        const auto* fields = reinterpret_cast<const unsigned char*>(record.data());
        if (ReadLittleEndian(fields, 4) != kZip64EndSignature)
            return false;
        directory.entries = ReadLittleEndian(fields + 32, 8);
        directory.size = ReadLittleEndian(fields + 40, 8);
        directory.recordedStart = ReadLittleEndian(fields + 48, 8);
        directoryEnd = zip64End;
    }
    if (directory.size > directoryEnd || directory.size > kLargestDirectory)
        return false;
    directory.start = directoryEnd - directory.size;
    return true;
}

constexpr uint32_t kMarkedAsZip64 = 0xffffffff;
constexpr uint16_t kZip64ExtraField = 0x0001;
constexpr unsigned kMadeOnUnix = 3;

constexpr uint64_t kNtfsTicksPerSecond = 10000000;
constexpr int64_t kNtfsSecondsBefore1970 = 11644473600;

// The modification time of an NTFS times field (`length` bytes at `field`),
// the first of its file times; nothing when it holds none.
void TakeNtfsTime(const unsigned char* field, size_t length, ZipDirectoryEntry& entry)
{
    constexpr size_t kReserved = 4;
    for (size_t at = kReserved; at + 4 <= length;) {
        const size_t tag = ReadLittleEndian(field + at, 2);
        const size_t size = ReadLittleEndian(field + at + 2, 2);
        at += 4;
        if (at + size > length)
            return;
        if (tag == kNtfsFileTimesTag && size >= 8) {
            entry.hasNtfsTime = true;
            entry.ntfsTime = SecondsOfNtfsTicks(ReadLittleEndian(field + at, 8));
            return;
        }
        at += size;
    }
}

}  // namespace

bool NtfsTicksOf(int64_t seconds, uint64_t& ticks)
{
    if (seconds < -kNtfsSecondsBefore1970 || seconds > INT64_MAX - kNtfsSecondsBefore1970)
        return false;
    const auto since1601 = static_cast<uint64_t>(seconds + kNtfsSecondsBefore1970);
    if (since1601 > UINT64_MAX / kNtfsTicksPerSecond)
        return false;
    ticks = since1601 * kNtfsTicksPerSecond;
    return true;
}

int64_t SecondsOfNtfsTicks(uint64_t ticks)
{
    return static_cast<int64_t>(ticks / kNtfsTicksPerSecond) - kNtfsSecondsBefore1970;
}

void TakeZipExtraFields(const unsigned char* extra, size_t length, bool sizeMarked, bool compressedMarked,
                        bool offsetMarked, ZipDirectoryEntry& entry)
{
    size_t at = 0;
    while (at + 4 <= length) {
        const size_t id = ReadLittleEndian(extra + at, 2);
        const size_t fieldLength = ReadLittleEndian(extra + at + 2, 2);
        const unsigned char* field = extra + at + 4;
        at += 4 + fieldLength;
        if (at > length)
            return;
        if (id == kExtendedTimeStampId && fieldLength >= 5 && (field[0] & kModificationTimeFlag)) {
            entry.hasUnixTime = true;
            entry.unixTime = static_cast<int32_t>(ReadLittleEndian(field + 1, 4));
        }
        if (id == kNtfsTimesId)
            TakeNtfsTime(field, fieldLength, entry);
        if (id != kZip64ExtraField)
            continue;
        size_t used = 0;
        for (auto [marked, value] : {std::pair<bool, uint64_t*>{sizeMarked, &entry.size},
                                     {compressedMarked, &entry.compressedSize},
                                     {offsetMarked, &entry.localHeader}}) {
            if (!marked || used + 8 > fieldLength)
                continue;
            *value = ReadLittleEndian(field + used, 8);
            used += 8;
        }
    }
}

namespace {

// Whether the high 16 bits of the entry's external attributes are a Unix
// mode: always for an entry made on Unix, and for one that names another
// system where they hold a file's or a folder's mode. Some writers name
// MS-DOS for every entry with zip64 fields, the mode recorded all the same.
bool HoldsUnixMode(const ZipDirectoryEntry& entry)
{
    const uint32_t type = (entry.externalAttributes >> 16) & S_IFMT;
    return (entry.madeBy >> 8) == kMadeOnUnix || type == S_IFREG || type == S_IFDIR;
}

// The seconds since 1970 of a DOS date and time taken as local time; a
// field out of its range is held to it.
int64_t TimeOfDos(uint32_t dosDateTime)
{
    const uint32_t date = dosDateTime >> 16;
    const uint32_t time = dosDateTime & 0xffff;
    std::tm local{};
    local.tm_year = static_cast<int>(1980 + (date >> 9) - 1900);
    local.tm_mon = static_cast<int>(std::clamp<uint32_t>((date >> 5) & 0x0f, 1, 12) - 1);
    local.tm_mday = static_cast<int>(std::clamp<uint32_t>(date & 0x1f, 1, 31));
    local.tm_hour = static_cast<int>(std::min<uint32_t>(time >> 11, 23));
    local.tm_min = static_cast<int>(std::min<uint32_t>((time >> 5) & 0x3f, 59));
    local.tm_sec = static_cast<int>(std::min<uint32_t>((time & 0x1f) * 2, 59));
    local.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace

platform::FileStamp StampOfEntry(const ZipDirectoryEntry& entry)
{
    platform::FileStamp stamp;
    if (HoldsUnixMode(entry))
        stamp.mode = entry.externalAttributes >> 16;
    stamp.modified = entry.hasNtfsTime   ? entry.ntfsTime
                     : entry.hasUnixTime ? entry.unixTime
                                         : TimeOfDos(entry.dosDateTime);
    return stamp;
}

bool RecordsTimeToTheSecond(const ZipDirectoryEntry& entry)
{
    return entry.hasNtfsTime || entry.hasUnixTime;
}

bool ReadZipDirectory(const wxString& archive, std::vector<ZipDirectoryEntry>& entries)
{
    entries.clear();
    int error = 0;
    const int fd = OpenRegularFileForReading(archive, error);
    if (fd < 0)
        return false;
    const bool read = ReadZipDirectory(fd, entries);
    ::close(fd);
    return read;
}

namespace {

// The length of the directory record at `fields` (its fixed part there):
// with its name, extra field and comment.
size_t CentralRecordLength(const unsigned char* fields)
{
    return kCentralSize + ReadLittleEndian(fields + 28, 2) + ReadLittleEndian(fields + 30, 2) + ReadLittleEndian(fields + 32, 2);
}

// Reads the directory record at `fields`, held whole (CentralRecordLength
// bytes), into `entry`, its local header moved by `shift`.
void ParseCentralRecord(const unsigned char* fields, uint64_t shift, ZipDirectoryEntry& entry)
{
    const size_t nameLength = ReadLittleEndian(fields + 28, 2);
    const size_t extraLength = ReadLittleEndian(fields + 30, 2);
    entry.madeBy = static_cast<uint16_t>(ReadLittleEndian(fields + 4, 2));
    entry.flags = static_cast<uint16_t>(ReadLittleEndian(fields + 8, 2));
    entry.method = static_cast<uint16_t>(ReadLittleEndian(fields + 10, 2));
    entry.dosDateTime = static_cast<uint32_t>((ReadLittleEndian(fields + 14, 2) << 16) | ReadLittleEndian(fields + 12, 2));
    entry.crc = static_cast<uint32_t>(ReadLittleEndian(fields + 16, 4));
    entry.compressedSize = ReadLittleEndian(fields + 20, 4);
    entry.size = ReadLittleEndian(fields + 24, 4);
    entry.externalAttributes = static_cast<uint32_t>(ReadLittleEndian(fields + 38, 4));
    entry.localHeader = ReadLittleEndian(fields + 42, 4);
    TakeZipExtraFields(fields + kCentralSize + nameLength, extraLength, entry.size == kMarkedAsZip64,
                       entry.compressedSize == kMarkedAsZip64, entry.localHeader == kMarkedAsZip64, entry);
    entry.localHeader += shift;
    entry.name.assign(reinterpret_cast<const char*>(fields) + kCentralSize, nameLength);
}

// Bytes in front of the archive move every entry by as much.
uint64_t ShiftOf(const Directory& directory)
{
    return directory.start - std::min(directory.start, directory.recordedStart);
}

}  // namespace

namespace {

// The directory is read this much at a time: what is held while it is read
// is one block and the record being read, whatever the end records declare.
constexpr size_t kDirectoryBlock = 64 * 1024;

// The directory's bytes handed over record by record, read in blocks as
// they are needed, never past the directory's end.
class DirectoryBytes {
public:
    DirectoryBytes(RawFile& file, const Directory& directory) : file(file), directory(directory) {}

    // Reads on until at least `count` bytes not yet taken are held, or all
    // the directory holds (Left() tells how many); false where reading them
    // failed.
    bool Have(size_t count)
    {
        if (held.size() - used >= count || Left() < count)
            return true;
        held.erase(0, used);
        used = 0;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(
            std::max(count - held.size(), kDirectoryBlock), directory.size - readUpTo));
        std::string block;
        if (!file.ReadAt(directory.start + readUpTo, block, wanted))
            return false;
        held += block;
        readUpTo += wanted;
        return true;
    }
    // The directory's bytes not yet taken.
    uint64_t Left() const { return directory.size - readUpTo + (held.size() - used); }
    const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(held.data()) + used; }
    void Take(size_t count) { used += count; }

private:
    RawFile& file;
    const Directory& directory;
    std::string held;       // bytes read, of which the first `used` are taken
    size_t used = 0;
    uint64_t readUpTo = 0;  // where in the directory reading goes on
};

}  // namespace

bool VisitZipDirectory(int fd, const ZipDirectoryVisitor& visit, int* error)
{
    RawFile file(fd);
    Directory directory;
    const auto failed = [&] {
        if (error)
            *error = file.Error();
        return false;
    };
    if (!FindDirectory(file, directory))
        return failed();
    const uint64_t shift = ShiftOf(directory);
    DirectoryBytes bytes(file, directory);
    uint64_t visited = 0;
    while (bytes.Left() >= kCentralSize) {
        if (!bytes.Have(kCentralSize))
            return failed();
        if (ReadLittleEndian(bytes.Data(), 4) != kCentralSignature)
            break;
        // A record that runs past the directory's end is damage.
        const size_t length = CentralRecordLength(bytes.Data());
        if (length > bytes.Left())
            return false;
        if (!bytes.Have(length))
            return failed();
        ZipDirectoryEntry entry;
        ParseCentralRecord(bytes.Data(), shift, entry);
        bytes.Take(length);
        visit(std::move(entry));
        ++visited;
    }
    // An archive without zip64 records counts its entries in 16 bits.
    return visited == directory.entries || (visited & 0xffff) == directory.entries;
}

bool ReadZipDirectory(int fd, std::vector<ZipDirectoryEntry>& entries, int* error)
{
    entries.clear();
    return VisitZipDirectory(
        fd, [&entries](ZipDirectoryEntry&& entry) { entries.push_back(std::move(entry)); }, error);
}

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kDataDescriptorFlag = 8;
// The end of the directory read first when its last record is looked for,
// enough for any record with a name and extra field of common lengths; the
// longest record there can be, when that is not enough.
constexpr size_t kShortDirectoryTail = 4096;
constexpr size_t kLongestCentralRecord = kCentralSize + 3 * 0xffff;

// Where in `tail`, the end of the directory, its last record begins: the
// place nearest the end where a record's signature stands whose lengths end
// it exactly at the end. npos when there is none.
size_t LastRecordIn(const std::string& tail)
{
    if (tail.size() < kCentralSize)
        return std::string::npos;
    const auto* bytes = reinterpret_cast<const unsigned char*>(tail.data());
    for (size_t at = tail.size() - kCentralSize + 1; at-- > 0;) {
        if (ReadLittleEndian(bytes + at, 4) == kCentralSignature && at + CentralRecordLength(bytes + at) == tail.size())
            return at;
    }
    return std::string::npos;
}

// Whether the local header of `entry` agrees with its directory record (its
// name, method, CRC-32 and sizes) and its data end where the directory
// begins, as the entry an archive writer writes last leaves them. An entry
// whose CRC-32 and sizes follow its data (a data descriptor) is not taken.
bool IsLastEntryInPlace(RawFile& file, const ZipDirectoryEntry& entry, uint64_t directoryStart)
{
    std::string header;
    if ((entry.flags & kDataDescriptorFlag) || !file.ReadAt(entry.localHeader, header, kLocalSize))
        return false;
    const auto* fields = reinterpret_cast<const unsigned char*>(header.data());
    const size_t nameLength = ReadLittleEndian(fields + 26, 2);
    const size_t extraLength = ReadLittleEndian(fields + 28, 2);
    std::string nameAndExtra;
    if (ReadLittleEndian(fields, 4) != kLocalSignature || ReadLittleEndian(fields + 8, 2) != entry.method ||
        ReadLittleEndian(fields + 14, 4) != entry.crc || nameLength != entry.name.size() ||
        !file.ReadAt(entry.localHeader + kLocalSize, nameAndExtra, nameLength + extraLength) ||
        nameAndExtra.compare(0, nameLength, entry.name) != 0)
        return false;
    ZipDirectoryEntry local;
    local.compressedSize = ReadLittleEndian(fields + 18, 4);
    local.size = ReadLittleEndian(fields + 22, 4);
    TakeZipExtraFields(reinterpret_cast<const unsigned char*>(nameAndExtra.data()) + nameLength, extraLength,
                       local.size == kMarkedAsZip64, local.compressedSize == kMarkedAsZip64, false, local);
    const uint64_t dataStart = entry.localHeader + kLocalSize + nameLength + extraLength;
    return local.size == entry.size && local.compressedSize == entry.compressedSize &&
           dataStart <= directoryStart && directoryStart - dataStart == entry.compressedSize;
}

}  // namespace

bool ReadLastZipEntry(int fd, ZipDirectoryEntry& entry, int* error)
{
    RawFile file(fd);
    Directory directory;
    std::string tail;
    size_t at = std::string::npos;
    if (FindDirectory(file, directory) && directory.entries > 0) {
        for (const size_t length : {kShortDirectoryTail, kLongestCentralRecord}) {
            const size_t tailSize = static_cast<size_t>(std::min<uint64_t>(directory.size, length));
            if (!file.ReadAt(directory.start + directory.size - tailSize, tail, tailSize))
                break;
            at = LastRecordIn(tail);
            if (at != std::string::npos || tailSize == directory.size)
                break;
        }
    }
    // LastRecordIn finds only a record that ends where the tail ends.
    if (at != std::string::npos)
        ParseCentralRecord(reinterpret_cast<const unsigned char*>(tail.data()) + at, ShiftOf(directory), entry);
    const bool found = at != std::string::npos && IsLastEntryInPlace(file, entry, directory.start);
    if (!found && error)
        *error = file.Error();
    return found;
}

bool ReadStoredZipNames(const wxString& archive, std::vector<StoredZipName>& names)
{
    names.clear();
    std::vector<ZipDirectoryEntry> entries;
    if (!ReadZipDirectory(archive, entries))
        return false;
    for (const ZipDirectoryEntry& entry : entries) {
        StoredZipName stored;
        if (!StoredNameOf(entry.name, stored))
            return false;
        names.push_back(stored);
    }
    return true;
}

bool StoredNameOf(const std::string& raw, StoredZipName& stored)
{
    stored.isFolder = !raw.empty() && raw.back() == '/';
    stored.name = platform::NameOfBytes(stored.isFolder ? std::string_view(raw).substr(0, raw.size() - 1) : raw);
    stored.shown = stored.name;
    // A NUL ends the name wherever the system takes it: what was checked
    // would not be what is used. It is shown as a byte that is no text.
    if (raw.find('\0') == std::string::npos)
        return true;
    stored.name.clear();
    stored.shown.Replace(wxString(wxUniChar(0)), wxString(platform::kNulStandIn));
    return false;
}

wxString NativeZipName(const wxString& storedName)
{
    wxString name = storedName;
    if (kPathSeparator != '/')
        name.Replace("/", wxString(kPathSeparator));
    return name;
}

std::string ZipEntryName(std::string nativeName)
{
    if (kPathSeparator != '/')
        std::replace(nativeName.begin(), nativeName.end(), static_cast<char>(kPathSeparator), '/');
    return nativeName;
}

bool ZipNameTarget(const wxString& root, const wxString& storedName, wxString& target)
{
    return JoinInside(root, NativeZipName(storedName), target);
}
