#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel::test {

// The bytes of a literal, the NUL bytes inside it included: names such as
// "..\0/x.txt".
template <size_t N>
std::string LiteralBytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

// A local date and time (even seconds) as a zip entry's DOS date (high 16
// bits) and time, and as seconds since 1970.
struct DosMoment {
    uint32_t dosDateTime = 0;
    int64_t time = 0;
};
DosMoment LocalDosMoment(int year, int month, int day, int hour, int minute, int second);

// Builds a small zip archive byte by byte, with entry names exactly as given
// (hostile ones included), stored without compression, UTF-8 flag set.
// Entries added plainly record no mode and a DOS date and time of zero.
class ZipBuilder {
public:
    ZipBuilder& Add(const std::string& name, const std::string& data);
    // An entry made on Unix with `mode` in its external attributes, dated
    // `dosDateTime` (date in the high 16 bits), with an extended time stamp
    // of `unixTime` unless it is negative.
    ZipBuilder& AddStamped(const std::string& name, const std::string& data, uint32_t mode, uint32_t dosDateTime,
                           int64_t unixTime = -1);
    // An entry whose data are given deflated already (raw deflate), with the
    // CRC-32 and length they unpack to.
    ZipBuilder& AddDeflated(const std::string& name, const std::string& deflated, uint32_t crc, uint32_t size);
    // A stored entry whose directory record carries `comment` (as `zip -c`
    // writes them).
    ZipBuilder& AddCommented(const std::string& name, const std::string& data, const std::string& comment);
    std::string Bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;  // as stored
        uint32_t attributes = 0;
        uint32_t dosDateTime = 0;
        std::string extra;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t size = 0;  // unpacked
        std::string comment{};  // in its directory record
    };
    void AddStored(Entry entry);
    std::vector<Entry> entries;
};

// The archive `zip` (as ZipBuilder makes it: no comment) with its end
// record moved into zip64 records, as an archive of very many entries or a
// very large one has them.
std::string WithZip64EndRecords(const std::string& zip);

}  // namespace quorvel::test
