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
    return zipCloseFileInZipRaw64(static_cast<zipFile>(zip), size, crc) == ZIP_OK;
}

bool ZipContainer::Close()
{
    if (!zip)
        return false;
    const int result = zipClose(static_cast<zipFile>(zip), nullptr);
    zip = nullptr;
    return result == ZIP_OK;
}
