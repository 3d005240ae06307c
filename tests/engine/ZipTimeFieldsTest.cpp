// An archive records each entry's modification time to the second whatever
// the year: the directory reader that unpacks archives and the chain's
// reader that compares and patches give every file and folder the time it
// had, before 1970 (1901 and earlier too) and after 2038 (2106 and later
// too). Only a time before 1601, which no field holds, is left to the DOS
// date and time, held to its first day. An extended time stamp is written
// only where readers that take its 32 bits signed and those that take them
// unsigned agree, the same field in the local header as in the directory.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/wfstream.h>

#include "core/LittleEndian.h"
#include "core/ZipNames.h"
#include "engine/ChainArchive.h"
#include "engine/ZipContainer.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

using quorvel::test::ReadBytes;

struct TimeRow {
    const char* what;
    int64_t time;
    bool toTheSecond;  // false: only the DOS date and time record it
};

const std::vector<TimeRow>& TimeRows()
{
    static const std::vector<TimeRow> rows = {
        {"before 1601", -11644473601, false},
        {"1601-01-01 00:00:00", -11644473600, true},
        {"before 1901", -2208988801, true},
        {"1901-12-13 20:45:52", INT32_MIN, true},
        {"1969-12-31 23:59:59", -1, true},
        {"1970-01-01 00:00:00", 0, true},
        {"1970-01-01 00:00:01", 1, true},
        {"1979", 299678401, true},
        {"2038-01-19 03:14:07", INT32_MAX, true},
        {"2038-01-19 03:14:08", int64_t(INT32_MAX) + 1, true},
        {"2040", 2208988801, true},
        {"after 2106", 4294967297, true},
        {"2514", 17166988801, true},
    };
    return rows;
}

// The extra fields of the local header at `at` in the archive's bytes,
// without its zip64 field.
std::string LocalTimeFields(const std::string& archive, size_t at)
{
    const size_t nameLength = static_cast<size_t>(ReadLittleEndian(archive, at + 26, 2));
    const size_t extraLength = static_cast<size_t>(ReadLittleEndian(archive, at + 28, 2));
    const std::string extra = archive.substr(at + 30 + nameLength, extraLength);
    std::string fields;
    for (size_t field = 0; field + 4 <= extra.size();) {
        const size_t length = static_cast<size_t>(ReadLittleEndian(extra, field + 2, 2));
        if (ReadLittleEndian(extra, field, 2) != 0x0001)
            fields += extra.substr(field, 4 + length);
        field += 4 + length;
    }
    return fields;
}

class ZipTimeFieldsTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(ZipTimeFieldsTest, EveryEntryGivesBackItsTimeToTheSecondOnBothReaders)
{
    const int64_t firstDosTime = quorvel::test::LocalDosMoment(1980, 1, 1, 0, 0, 0).time;
    const wxString path = PathOf("times.zip");
    {
        wxFileOutputStream file(path);
        ZipContainer zip(file);
        for (size_t i = 0; i < TimeRows().size(); ++i) {
            const int64_t time = TimeRows()[i].time;
            const std::string data = "file " + std::to_string(i);
            // Every other file has a local header with room for zip64 sizes.
            ASSERT_TRUE(zip.BeginEntry("f" + std::to_string(i), {S_IFREG | 0644, time}, 5, true, i % 2 == 0));
            ASSERT_TRUE(zip.Write(data));
            ASSERT_TRUE(zip.EndEntry(data.size(), 0));
            ASSERT_TRUE(zip.BeginEntry("d" + std::to_string(i) + "/", {S_IFDIR | 0750, time}, 5, true, true));
            ASSERT_TRUE(zip.EndEntry(0, 0));
        }
        ASSERT_TRUE(zip.Close());
    }

    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(path, directory));
    ChainArchive chain(path);
    ASSERT_TRUE(chain.IsOk());
    ASSERT_EQ(directory.size(), 2 * TimeRows().size());
    ASSERT_EQ(chain.Entries().size(), directory.size());
    const std::string bytes = ReadBytes(path);
    for (size_t i = 0; i < directory.size(); ++i) {
        const TimeRow& row = TimeRows()[i / 2];
        const ZipDirectoryEntry& entry = directory[i];
        SCOPED_TRACE(entry.name + ", " + row.what);
        const int64_t expected = row.toTheSecond ? row.time : firstDosTime;
        EXPECT_EQ(StampOfEntry(entry).modified, expected);
        EXPECT_EQ(RecordsTimeToTheSecond(entry), row.toTheSecond);
        EXPECT_EQ(chain.Entries()[i].stamp.modified, expected);
        EXPECT_EQ(chain.Entries()[i].twoSecondTime, !row.toTheSecond);
        EXPECT_EQ(StampOfEntry(entry).mode & 0777, i % 2 == 0 ? 0644u : 0750u);
        if (entry.hasUnixTime) {
            EXPECT_GE(entry.unixTime, 0);
            EXPECT_EQ(entry.unixTime, row.time);
        }
        ZipDirectoryEntry local;
        const std::string fields = LocalTimeFields(bytes, static_cast<size_t>(entry.localHeader));
        TakeZipExtraFields(reinterpret_cast<const unsigned char*>(fields.data()), fields.size(), false, false, false,
                           local);
        local.dosDateTime = entry.dosDateTime;
        EXPECT_EQ(StampOfEntry(local).modified, expected) << "in the local header";
    }
}

// Another writer's NTFS times field: its file times after another
// attribute, and below the second, counted to the second they fall in
// (before 1970 too); it outweighs an extended time stamp beside it.
TEST_F(ZipTimeFieldsTest, AnNtfsTimesFieldOfAnotherWriterGivesTheSecondItsTimeFallsIn)
{
    constexpr uint64_t kTicksAt1970 = 116444736000000000;
    struct Case {
        const char* what;
        int64_t ticksFrom1970;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"half a second after 1970", 5000000, 0},
        {"half a second before 1970", -5000000, -1},
        {"a tick before 2040-01-01 00:00:02", 22089888019999999, 2208988801},
        {"a tick before 1969-12-31 23:59:59", -10000001, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string extra;
        const auto put = [&extra](uint64_t value, int length) {
            for (int i = 0; i < length; ++i)
                extra.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        // An extended time stamp of another time, then the NTFS field with
        // an attribute of another tag before the file times.
        put(0x5455, 2);
        put(5, 2);
        put(1, 1);
        put(1000000000, 4);
        put(0x000a, 2);
        put(4 + 4 + 2 + 4 + 24, 2);
        put(0, 4);
        put(0x7777, 2);
        put(2, 2);
        put(0, 2);
        put(1, 2);
        put(24, 2);
        const uint64_t ticks = kTicksAt1970 + static_cast<uint64_t>(c.ticksFrom1970);
        for (int time = 0; time < 3; ++time)
            put(ticks, 8);
        ZipDirectoryEntry entry;
        TakeZipExtraFields(reinterpret_cast<const unsigned char*>(extra.data()), extra.size(), false, false, false,
                           entry);
        EXPECT_TRUE(RecordsTimeToTheSecond(entry));
        EXPECT_EQ(StampOfEntry(entry).modified, c.expected);
    }
}
