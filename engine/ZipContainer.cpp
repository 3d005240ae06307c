#include "engine/ZipContainer.h"

#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>

#include <sys/stat.h>

#include <wx/stream.h>
#include <zip.h>

#include "core/LittleEndian.h"
#include "core/ZipNames.h"
#include "platform/ExactFileNames.h"

namespace {

constexpr unsigned long kUtf8NamesFlag = 1u << 11;
// Made by: Unix, zip format version 2.0 (4.5 for zip64 entries is set by
// minizip, which then names the host MS-DOS: see ZipSink).
constexpr unsigned kUnixHost = 3;
constexpr unsigned long kMadeByUnix = (kUnixHost << 8) | 20u;
// A central directory header: its signature, its fixed part, and where the
// host byte of its "made by" lies.
constexpr uint64_t kCentralHeaderSignature = 0x02014b50;
constexpr size_t kCentralHeaderLength = 46;
constexpr size_t kMadeByHostAt = 5;
// The MS-DOS attribute of a folder, which Unix zip tools set beside the mode.
constexpr unsigned long kDosFolderAttribute = 0x10;
constexpr wxFileOffset kFarBelow4GiB = wxFileOffset(0xF0000000);
// The local header: its fixed part, where its 32-bit sizes lie in it, and
// the zip64 field's head (its id and length) before the field's sizes.
constexpr wxFileOffset kLocalHeaderLength = 30;
constexpr wxFileOffset kLocalSizesAt = 18;
constexpr wxFileOffset kExtraFieldHeadLength = 4;
// A 32-bit size that leaves the size to the zip64 field.
constexpr uint64_t kSizeInZip64Field = 0xFFFFFFFF;
// From these on, the end of the archive needs zip64 records.
constexpr uint64_t kZip64EntryCount = 0xFFFF;
constexpr wxFileOffset kZip64Offset = wxFileOffset(0xFFFFFFFF);
// The DOS date and time of 1980-01-01 00:00:00 and of 2107-12-31 23:59:58,
// the first and last moments the fields can hold.
constexpr unsigned long kFirstDosDateTime = ((0ul << 9) | (1ul << 5) | 1ul) << 16;
constexpr unsigned long kLastDosDateTime =
    (((127ul << 9) | (12ul << 5) | 31ul) << 16) | (23ul << 11) | (59ul << 5) | 29ul;

}  // namespace

// The archive's stream as the zip library writes into it. While the library
// writes the central directory, each of its headers passes through here:
// the library records an entry that needs zip64 fields (a file of 4 GiB or
// more, or one whose local header lies past 4 GiB) as made by MS-DOS, and
// readers then give its file no Unix mode, though the mode is in its
// external attributes. Such a header is made on Unix again, its zip
// version kept. Only the start of a header not yet whole is held
// back; the records after the headers pass as they are.
class ZipSink {
public:
    explicit ZipSink(wxOutputStream& output) : output(output) {}

    void BeginDirectory()
    {
        inDirectory = true;
        pastHeaders = false;
    }
    // Passes on what is still held back; false when the stream failed.
    bool EndDirectory()
    {
        inDirectory = false;
        Pass(held.size());
        held.clear();
        return output.IsOk();
    }

    size_t Write(const void* data, size_t size)
    {
        if (!inDirectory || pastHeaders) {
            output.Write(data, size);
            return output.LastWrite();
        }
        held.append(static_cast<const char*>(data), size);
        PassWholeHeaders();
        return output.IsOk() ? size : 0;
    }
    // Where the next byte the library writes lands.
    wxFileOffset Tell() const
    {
        const wxFileOffset at = output.TellO();
        return at < 0 ? at : at + static_cast<wxFileOffset>(held.size());
    }
    bool Seek(wxFileOffset offset, wxSeekMode mode)
    {
        return held.empty() && output.SeekO(offset, mode) != wxInvalidOffset;
    }
    bool IsOk() const { return output.IsOk(); }

private:
    void PassWholeHeaders()
    {
        size_t at = 0;
        while (held.size() - at >= 4) {
            if (ReadLittleEndian(held, at, 4) != kCentralHeaderSignature) {
                pastHeaders = true;
                at = held.size();
                break;
            }
            if (held.size() - at < kCentralHeaderLength)
                break;
            const size_t length = kCentralHeaderLength + ReadLittleEndian(held, at + 28, 2) +
                                  ReadLittleEndian(held, at + 30, 2) + ReadLittleEndian(held, at + 32, 2);
            if (held.size() - at < length)
                break;
            held[at + kMadeByHostAt] = kUnixHost;
            at += length;
        }
        Pass(at);
        held.erase(0, at);
    }

    void Pass(size_t length)
    {
        if (length > 0)
            output.Write(held.data(), length);
    }

    wxOutputStream& output;
    bool inDirectory = false;
    bool pastHeaders = false;
    std::string held;
};

namespace {

ZipSink& SinkOf(voidpf stream)
{
    return *static_cast<ZipSink*>(stream);
}

voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong ZCALLBACK ReadNothing(voidpf, voidpf, void*, uLong)
{
    return 0;
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* data, uLong size)
{
    return static_cast<uLong>(SinkOf(stream).Write(data, size));
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream)
{
    const wxFileOffset at = SinkOf(stream).Tell();
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const wxSeekMode mode = origin == ZLIB_FILEFUNC_SEEK_CUR   ? wxFromCurrent
                            : origin == ZLIB_FILEFUNC_SEEK_END ? wxFromEnd
                                                               : wxFromStart;
    return SinkOf(stream).Seek(static_cast<wxFileOffset>(offset), mode) ? 0 : -1;
}

int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream)
{
    return SinkOf(stream).IsOk() ? 0 : 1;
}

// The local date and time of `when` as the DOS date (high 16 bits) and
// time (low 16 bits) of a zip entry, held to the years the field can hold.
unsigned long DosDateTime(int64_t when)
{
    const std::time_t moment = static_cast<std::time_t>(when);
    std::tm local{};
    if (!localtime_r(&moment, &local) || local.tm_year + 1900 < 1980)
        return kFirstDosDateTime;
    if (local.tm_year + 1900 > 2107)
        return kLastDosDateTime;
    const unsigned long date = (static_cast<unsigned long>(local.tm_year + 1900 - 1980) << 9) |
                               (static_cast<unsigned long>(local.tm_mon + 1) << 5) |
                               static_cast<unsigned long>(local.tm_mday);
    const unsigned long time = (static_cast<unsigned long>(local.tm_hour) << 11) |
                               (static_cast<unsigned long>(local.tm_min) << 5) |
                               static_cast<unsigned long>(local.tm_sec / 2);
    return (date << 16) | time;
}

// The extra field that gives the modification time to the second, the same
// in the local header and the central directory. A time from 1970 to
// 2038-01-19 03:14:07 takes an extended time stamp, which zip tools apply.
// Its 32 bits are read signed by some readers (earlier versions of this
// program among them) and unsigned by others, so any other time takes the
// 64-bit NTFS times field instead, the time in each of its three places:
// 7-Zip applies it, and readers that pass it by take the DOS time as they
// took it before. A time before 1601 has the DOS time alone.
std::string TimeField(int64_t modified)
{
    std::string field;
    if (modified >= 0 && modified <= INT32_MAX) {
        PutLittleEndian(field, kExtendedTimeStampId, 2);
        PutLittleEndian(field, 5, 2);
        field.push_back(static_cast<char>(kModificationTimeFlag));
        PutLittleEndian(field, static_cast<uint64_t>(modified), 4);
        return field;
    }
    uint64_t ticks = 0;
    if (!NtfsTicksOf(modified, ticks))
        return field;
    constexpr uint64_t kReserved = 0;
    PutLittleEndian(field, kNtfsTimesId, 2);
    PutLittleEndian(field, 4 + 4 + kNtfsFileTimesLength, 2);
    PutLittleEndian(field, kReserved, 4);
    PutLittleEndian(field, kNtfsFileTimesTag, 2);
    PutLittleEndian(field, kNtfsFileTimesLength, 2);
    for (int time = 0; time < 3; ++time)
        PutLittleEndian(field, ticks, 8);
    return field;
}

zip_fileinfo InfoOf(const platform::FileStamp& stamp)
{
    zip_fileinfo info{};
    info.dosDate = DosDateTime(stamp.modified);
    info.external_fa = static_cast<unsigned long>(stamp.mode & 0xFFFF) << 16;
    if (S_ISDIR(stamp.mode))
        info.external_fa |= kDosFolderAttribute;
    return info;
}

}  // namespace

ZipContainer::ZipContainer(wxOutputStream& output) : output(output), sink(std::make_unique<ZipSink>(output))
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenStream;
    functions.zread_file = ReadNothing;
    functions.zwrite_file = WriteStream;
    functions.ztell64_file = TellStream;
    functions.zseek64_file = SeekStream;
    functions.zclose_file = CloseStream;
    functions.zerror_file = StreamError;
    functions.opaque = sink.get();
    zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &functions);
}

ZipContainer::~ZipContainer()
{
    if (zip)
        zipClose(static_cast<zipFile>(zip), nullptr);
}

bool ZipContainer::BeginEntry(const std::string& name, const platform::FileStamp& stamp, int level, bool stored,
                              bool smallData)
{
    if (!zip)
        return false;
    const zip_fileinfo info = InfoOf(stamp);
    const std::string times = TimeField(stamp.modified);
    const auto timesLength = static_cast<uInt>(times.size());
    // Zip64 records are left out only where nothing of the entry, its
    // offset included, can reach 4 GiB.
    const wxFileOffset headerAt = output.TellO();
    const bool zip64 = !smallData || headerAt >= kFarBelow4GiB;
    const unsigned long nameFlag = platform::IsUtf8(name) ? kUtf8NamesFlag : 0;
    entryOpen = zipOpenNewFileInZip4_64(static_cast<zipFile>(zip), name.c_str(), &info, times.data(), timesLength,
                                        times.data(), timesLength, nullptr, stored ? 0 : Z_DEFLATED,
                                        stored ? 0 : level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        kMadeByUnix, nameFlag, zip64 ? 1 : 0) == ZIP_OK;
    // The library puts its zip64 field after the extra fields given.
    localHeaderAt = zip64 && headerAt >= 0 ? headerAt : -1;
    localZip64SizesAt = localHeaderAt + kLocalHeaderLength + static_cast<wxFileOffset>(name.size()) +
                        static_cast<wxFileOffset>(times.size()) + kExtraFieldHeadLength;
    compressedSize = 0;
    return entryOpen;
}

bool ZipContainer::Write(const std::string& deflated)
{
    if (!entryOpen || (!deflated.empty() && zipWriteInFileInZip(static_cast<zipFile>(zip), deflated.data(),
                                                                  static_cast<unsigned>(deflated.size())) != ZIP_OK))
        return false;
    compressedSize += deflated.size();
    return true;
}

bool ZipContainer::EndEntry(uint64_t size, uint32_t crc)
{
    if (!entryOpen)
        return false;
    entryOpen = false;
    if (zipCloseFileInZipRaw64(static_cast<zipFile>(zip), size, crc) != ZIP_OK)
        return false;
    ++entryCount;
    return localHeaderAt < 0 || WriteLocalZip64Sizes(size);
}

bool ZipContainer::WriteLocalZip64Sizes(uint64_t size)
{
    // The library leaves the sizes of the local header's zip64 field at 0
    // for an entry below 4 GiB and writes them in the 32-bit fields, a
    // header that readers call damaged. Every zip64 local header gets the
    // form of the zip format: the 32-bit sizes say "in the zip64 field",
    // which holds both.
    std::string inZip64Field;
    PutLittleEndian(inZip64Field, kSizeInZip64Field, 4);
    PutLittleEndian(inZip64Field, kSizeInZip64Field, 4);
    std::string sizes;
    PutLittleEndian(sizes, size, 8);
    PutLittleEndian(sizes, compressedSize, 8);
    const wxFileOffset end = output.TellO();
    return end >= 0 && WriteAt(localHeaderAt + kLocalSizesAt, inZip64Field) && WriteAt(localZip64SizesAt, sizes) &&
           output.SeekO(end) != wxInvalidOffset;
}

bool ZipContainer::WriteAt(wxFileOffset offset, const std::string& bytes)
{
    if (output.SeekO(offset) == wxInvalidOffset)
        return false;
    output.Write(bytes.data(), bytes.size());
    return output.IsOk() && output.LastWrite() == bytes.size();
}

bool ZipContainer::Close()
{
    if (!zip)
        return false;
    const wxFileOffset directoryStart = output.TellO();
    sink->BeginDirectory();
    const int result = zipClose(static_cast<zipFile>(zip), nullptr);
    zip = nullptr;
    if (!sink->EndDirectory() || result != ZIP_OK)
        return false;
    // The library writes zip64 end records only for a directory that starts
    // beyond 4 GiB; with 65,535 entries or more below that, its end record
    // holds a count that says "see the zip64 record" and there is none, which
    // readers refuse. Such an archive gets its zip64 end records here.
    if (entryCount < kZip64EntryCount || directoryStart < 0 || directoryStart >= kZip64Offset)
        return true;
    return WriteZip64End(static_cast<uint64_t>(directoryStart));
}

bool ZipContainer::WriteZip64End(uint64_t directoryStart)
{
    constexpr wxFileOffset kEndRecordLength = 22;
    const wxFileOffset end = output.TellO();
    if (end < kEndRecordLength)
        return false;
    const uint64_t endRecordAt = static_cast<uint64_t>(end - kEndRecordLength);
    const uint64_t directorySize = endRecordAt - directoryStart;
    constexpr uint64_t kMadeByUnixZip64 = (3u << 8) | 45u;

    std::string tail;
    // Zip64 end of central directory record, where the end record was.
    PutLittleEndian(tail, 0x06064b50, 4);
    PutLittleEndian(tail, 44, 8);
    PutLittleEndian(tail, kMadeByUnixZip64, 2);
    PutLittleEndian(tail, 45, 2);
    PutLittleEndian(tail, 0, 4);
    PutLittleEndian(tail, 0, 4);
    PutLittleEndian(tail, entryCount, 8);
    PutLittleEndian(tail, entryCount, 8);
    PutLittleEndian(tail, directorySize, 8);
    PutLittleEndian(tail, directoryStart, 8);
    // Its locator.
    PutLittleEndian(tail, 0x07064b50, 4);
    PutLittleEndian(tail, 0, 4);
    PutLittleEndian(tail, endRecordAt, 8);
    PutLittleEndian(tail, 1, 4);
    // The end record again, its counts pointing to the zip64 record.
    PutLittleEndian(tail, 0x06054b50, 4);
    PutLittleEndian(tail, 0, 2);
    PutLittleEndian(tail, 0, 2);
    PutLittleEndian(tail, 0xFFFF, 2);
    PutLittleEndian(tail, 0xFFFF, 2);
    PutLittleEndian(tail, directorySize, 4);
    PutLittleEndian(tail, directoryStart, 4);
    PutLittleEndian(tail, 0, 2);

    return WriteAt(static_cast<wxFileOffset>(endRecordAt), tail);
}
