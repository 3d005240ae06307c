/*
 * Builds ZIP archives in memory for tests. The Add methods collect entries, either stored or
 * already deflated, and Bytes lays them out little-endian: local headers each followed by their
 * data, then the central directory, then the end record, with UTF-8 names flagged.
 * WithZip64EndRecords rewrites an archive from Bytes so that its end leads through ZIP64 records.
 * LocalDosMoment gives a matching DOS stamp and Unix time for a local wall-clock moment.
 */
#include "support/ZipBuilder.h"

#include <cstdint>
#include <ctime>
#include <utility>

#include <zlib.h>

#include "core/LittleEndian.h"

namespace quorvel::test {

namespace {

// Writes the value's low two bytes, low byte first.
void Put16(std::string& out, uint32_t value)
{
    PutLittleEndian(out, value, 2);
}

void Put32(std::string& out, uint32_t value)
{
    PutLittleEndian(out, value, 4);
}

// General-purpose flag bit 11: names and comments are UTF-8.
constexpr uint32_t kUtf8Flag = 0x0800;

}  // namespace

DosMoment LocalDosMoment(int year, int month, int day, int hour, int minute, int second)
{
    DosMoment moment;
    const auto field = [](int value) { return static_cast<uint32_t>(value); };
    // The date goes in the high half (years since 1980 in bits 9 to 15, month in 5 to 8, day in 0
    // to 4) and the time in the low half (hour in bits 11 to 15, minute in 5 to 10, seconds halved
    // in 0 to 4): 03:04:06 gives 3<<11 | 4<<5 | 3 = 6275, and 03:04:07 gives the same.
    moment.dosDateTime = ((field(year - 1980) << 9 | field(month) << 5 | field(day)) << 16) |
                         (field(hour) << 11 | field(minute) << 5 | field(second / 2));
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies, so the Unix time matches the local
    // clock reading.
    local.tm_isdst = -1;
    moment.time = static_cast<int64_t>(std::mktime(&local));
    return moment;
}

void ZipBuilder::AddStored(Entry entry)
{
    // A stored entry's data is its content, so the CRC-32 and uncompressed size come from the data
    // itself.
    entry.crc = crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size()));
    entry.size = static_cast<uint32_t>(entry.data.size());
    entries.push_back(std::move(entry));
}

ZipBuilder& ZipBuilder::Add(const std::string& name, const std::string& data)
{
    AddStored({name, data, 0, 0, std::string()});
    return *this;
}

ZipBuilder& ZipBuilder::AddDeflated(const std::string& name, const std::string& deflated, uint32_t crc,
                                    uint32_t size)
{
    constexpr uint16_t kDeflated = 8;
    // The deflated bytes are written as given, so the caller supplies the content's CRC and
    // uncompressed size; method 8 is deflate.
    entries.push_back({name, deflated, 0, 0, std::string(), kDeflated, crc, size});
    return *this;
}

ZipBuilder& ZipBuilder::AddCommented(const std::string& name, const std::string& data, const std::string& comment)
{
    Entry entry{name, data, 0, 0, std::string()};
    entry.comment = comment;
    AddStored(std::move(entry));
    return *this;
}

ZipBuilder& ZipBuilder::AddStamped(const std::string& name, const std::string& data, uint32_t mode,
                                   uint32_t dosDateTime, int64_t unixTime)
{
    std::string extra;
    // A negative time adds no extra field. Otherwise the field is id 0x5455 (extended timestamp)
    // with 5 bytes of data: flag 1 (modification time present), then the time as 32 bits.
    if (unixTime >= 0) {
        Put16(extra, 0x5455);
        Put16(extra, 5);
        extra += '\1';
        Put32(extra, static_cast<uint32_t>(unixTime));
    }
    // The Unix mode goes in the high 16 bits of the external attributes.
    AddStored({name, data, mode << 16, dosDateTime, extra});
    return *this;
}

std::string ZipBuilder::Bytes() const
{
    std::string out;
    std::string central;
    for (const Entry& entry : entries) {
        const uint32_t crc = entry.crc;
        // The central entry points back to this local header; offsets and sizes are kept as 32
        // bits, so archives are limited to 4 GiB.
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const uint32_t stored = static_cast<uint32_t>(entry.data.size());
        const uint32_t size = entry.size;
        Put32(out, 0x04034b50);
        // Version needed to extract: 20 (2.0).
        Put16(out, 20);
        Put16(out, kUtf8Flag);
        Put16(out, entry.method);
        Put16(out, entry.dosDateTime & 0xffff);
        Put16(out, entry.dosDateTime >> 16);
        Put32(out, crc);
        // The compressed size (the bytes as written), then the uncompressed size.
        Put32(out, stored);
        Put32(out, size);
        Put16(out, static_cast<uint32_t>(entry.name.size()));
        Put16(out, static_cast<uint32_t>(entry.extra.size()));
        out += entry.name;
        out += entry.extra;
        out += entry.data;

        Put32(central, 0x02014b50);
        Put16(central, 0x031e);  // made by Unix
        Put16(central, 20);
        Put16(central, kUtf8Flag);
        Put16(central, entry.method);
        Put16(central, entry.dosDateTime & 0xffff);
        Put16(central, entry.dosDateTime >> 16);
        Put32(central, crc);
        Put32(central, stored);
        Put32(central, size);
        Put16(central, static_cast<uint32_t>(entry.name.size()));
        Put16(central, static_cast<uint32_t>(entry.extra.size()));
        Put16(central, static_cast<uint32_t>(entry.comment.size()));
        // Disk number start and internal attributes, both 0.
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, entry.attributes);
        Put32(central, offset);
        central += entry.name;
        central += entry.extra;
        central += entry.comment;
    }
    // The central directory begins right after the last entry's data.
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    // This disk's number and the central directory's disk: a one-disk archive.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

std::string WithZip64EndRecords(const std::string& zip)
{
    // Expects the archive to end with the 22-byte end record without a comment, as Bytes writes
    // it; the entry count is at +10, the central directory's size at +12 and its offset at +16.
    const size_t end = zip.size() - 22;
    const uint64_t entries = ReadLittleEndian(zip, end + 10, 2);
    const uint64_t size = ReadLittleEndian(zip, end + 12, 4);
    const uint64_t offset = ReadLittleEndian(zip, end + 16, 4);
    std::string out = zip.substr(0, end);
    const uint64_t zip64End = out.size();
    PutLittleEndian(out, 0x06064b50, 4);
    // The size of the rest of the ZIP64 end record: its 56 bytes minus the signature and this
    // field.
    PutLittleEndian(out, 44, 8);
    // Versions made by and needed, both 45 (4.5), the first with ZIP64.
    PutLittleEndian(out, 45, 2);
    PutLittleEndian(out, 45, 2);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, entries, 8);
    PutLittleEndian(out, entries, 8);
    PutLittleEndian(out, size, 8);
    PutLittleEndian(out, offset, 8);
    // The ZIP64 locator: the disk holding the ZIP64 end record (0), that record's offset, and one
    // disk in total.
    PutLittleEndian(out, 0x07064b50, 4);
    PutLittleEndian(out, 0, 4);
    PutLittleEndian(out, zip64End, 8);
    PutLittleEndian(out, 1, 4);
    PutLittleEndian(out, 0x06054b50, 4);
    PutLittleEndian(out, 0, 4);
    // Counts of 0xffff and a size and offset of 0xffffffff in the classic end record tell a reader
    // to take these values from the ZIP64 record.
    PutLittleEndian(out, 0xffff, 2);
    PutLittleEndian(out, 0xffff, 2);
    PutLittleEndian(out, 0xffffffff, 4);
    PutLittleEndian(out, 0xffffffff, 4);
    PutLittleEndian(out, 0, 2);
    return out;
}

}  // namespace quorvel::test
