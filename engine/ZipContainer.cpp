#include "engine/ZipContainer.h"

#include <ctime>

#include <sys/stat.h>

#include <wx/stream.h>
#include <zip.h>

namespace {

constexpr unsigned long kUtf8NamesFlag = 1u << 11;
// Made by: Unix, zip format version 2.0 (4.5 for zip64 entries is set by
// minizip as the version needed).
constexpr unsigned long kMadeByUnix = (3u << 8) | 20u;
constexpr wxFileOffset kFarBelow4GiB = wxFileOffset(0xF0000000);
// From these on, the end of the archive needs zip64 records.
constexpr uint64_t kZip64EntryCount = 0xFFFF;
constexpr wxFileOffset kZip64Offset = wxFileOffset(0xFFFFFFFF);
constexpr unsigned long kStoredFileAttributes = static_cast<unsigned long>(S_IFREG | 0644) << 16;

wxOutputStream& StreamOf(voidpf stream)
{
    return *static_cast<wxOutputStream*>(stream);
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
    StreamOf(stream).Write(data, size);
    return static_cast<uLong>(StreamOf(stream).LastWrite());
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream)
{
    const wxFileOffset at = StreamOf(stream).TellO();
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    const wxSeekMode mode = origin == ZLIB_FILEFUNC_SEEK_CUR   ? wxFromCurrent
                            : origin == ZLIB_FILEFUNC_SEEK_END ? wxFromEnd
                                                               : wxFromStart;
    return StreamOf(stream).SeekO(static_cast<wxFileOffset>(offset), mode) == wxInvalidOffset ? -1 : 0;
}

int ZCALLBACK CloseStream(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf stream)
{
    return StreamOf(stream).IsOk() ? 0 : 1;
}

zip_fileinfo DatedNow()
{
    zip_fileinfo info{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    info.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    info.external_fa = kStoredFileAttributes;
    return info;
}

}  // namespace

ZipContainer::ZipContainer(wxOutputStream& output) : output(output)
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenStream;
    functions.zread_file = ReadNothing;
    functions.zwrite_file = WriteStream;
    functions.ztell64_file = TellStream;
    functions.zseek64_file = SeekStream;
    functions.zclose_file = CloseStream;
    functions.zerror_file = StreamError;
    functions.opaque = &output;
    zip = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &functions);
}

ZipContainer::~ZipContainer()
{
    if (zip)
        zipClose(static_cast<zipFile>(zip), nullptr);
}

bool ZipContainer::BeginEntry(const std::string& utf8Name, int level, bool stored, bool smallData)
{
    if (!zip)
        return false;
    const zip_fileinfo info = DatedNow();
    // Zip64 records are left out only where nothing of the entry, its
    // offset included, can reach 4 GiB.
    const bool zip64 = !smallData || output.TellO() >= kFarBelow4GiB;
    entryOpen = zipOpenNewFileInZip4_64(static_cast<zipFile>(zip), utf8Name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, stored ? 0 : Z_DEFLATED, stored ? 0 : level, 1, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        kMadeByUnix, kUtf8NamesFlag, zip64 ? 1 : 0) == ZIP_OK;
    return entryOpen;
}

bool ZipContainer::Write(const std::string& deflated)
{
    return entryOpen && (deflated.empty() || zipWriteInFileInZip(static_cast<zipFile>(zip), deflated.data(),
                                                                  static_cast<unsigned>(deflated.size())) == ZIP_OK);
}

bool ZipContainer::EndEntry(uint64_t size, uint32_t crc)
{
    if (!entryOpen)
        return false;
    entryOpen = false;
    if (zipCloseFileInZipRaw64(static_cast<zipFile>(zip), size, crc) != ZIP_OK)
        return false;
    ++entryCount;
    return true;
}

bool ZipContainer::Close()
{
    if (!zip)
        return false;
    const wxFileOffset directoryStart = output.TellO();
    const int result = zipClose(static_cast<zipFile>(zip), nullptr);
    zip = nullptr;
    if (result != ZIP_OK)
        return false;
    // The library writes zip64 end records only for a directory that starts
    // beyond 4 GiB; with 65,535 entries or more below that, its end record
    // holds a count that says "see the zip64 record" and there is none, which
    // readers refuse. Such an archive gets its zip64 end records here.
    if (entryCount < kZip64EntryCount || directoryStart < 0 || directoryStart >= kZip64Offset)
        return true;
    return WriteZip64End(static_cast<uint64_t>(directoryStart));
}

namespace {

void PutLittleEndian(std::string& bytes, uint64_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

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

    if (output.SeekO(static_cast<wxFileOffset>(endRecordAt)) == wxInvalidOffset)
        return false;
    output.Write(tail.data(), tail.size());
    return output.IsOk() && output.LastWrite() == tail.size();
}
