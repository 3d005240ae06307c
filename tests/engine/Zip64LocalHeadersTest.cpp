// The local header of every entry that has a zip64 field, in each archive
// of a chain made through the engine (full, differential, incremental):
// its 32-bit sizes say "in the zip64 field", which holds the real sizes.
// Common tools accept the other form too, so only the bytes tell.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "platform/NativePath.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr size_t kLocalHeaderLength = 30;
constexpr uint16_t kZip64Field = 0x0001;

// The local header at `offset` of the file, its name and extra fields
// included; empty when it cannot be read.
std::string LocalHeaderAt(const wxString& archive, uint64_t offset)
{
    std::string header;
    FILE* file = std::fopen(NativePath(archive).c_str(), "rb");
    if (!file)
        return header;
    header.resize(kLocalHeaderLength);
    if (::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
        std::fread(header.data(), 1, header.size(), file) == header.size()) {
        const size_t rest = ReadLittleEndian(header, 26, 2) + ReadLittleEndian(header, 28, 2);
        header.resize(kLocalHeaderLength + rest);
        if (std::fread(header.data() + kLocalHeaderLength, 1, rest, file) != rest)
            header.clear();
    } else {
        header.clear();
    }
    std::fclose(file);
    return header;
}

// The data of the header's zip64 field; false when it has none.
bool Zip64FieldOf(const std::string& header, std::string& field)
{
    size_t at = kLocalHeaderLength + ReadLittleEndian(header, 26, 2);
    while (at + 4 <= header.size()) {
        const uint64_t id = ReadLittleEndian(header, at, 2);
        const size_t length = ReadLittleEndian(header, at + 2, 2);
        if (id == kZip64Field) {
            field = header.substr(at + 4, length);
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// Checks each zip64 local header of the archive, counting them.
void CheckZip64LocalHeaders(const wxString& archive, int& zip64Headers)
{
    std::vector<ZipDirectoryEntry> entries;
    ASSERT_TRUE(ReadZipDirectory(archive, entries)) << archive;
    for (const ZipDirectoryEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const std::string header = LocalHeaderAt(archive, entry.localHeader);
        ASSERT_GE(header.size(), kLocalHeaderLength);
        ASSERT_EQ(ReadLittleEndian(header, 0, 4), kLocalHeaderSignature);
        std::string field;
        if (!Zip64FieldOf(header, field))
            continue;
        ++zip64Headers;
        EXPECT_EQ(ReadLittleEndian(header, 18, 4), 0xFFFFFFFFu) << "compressed size";
        EXPECT_EQ(ReadLittleEndian(header, 22, 4), 0xFFFFFFFFu) << "size";
        ASSERT_GE(field.size(), 16u);
        EXPECT_EQ(ReadLittleEndian(field, 0, 8), entry.size);
        EXPECT_EQ(ReadLittleEndian(field, 8, 8), entry.compressedSize);
    }
}

class Zip64LocalHeadersTest : public ChangesFixture {};

}  // namespace

TEST_F(Zip64LocalHeadersTest, EveryZip64LocalHeaderOfAChainHoldsItsSizesInTheZip64Field)
{
    const Job job = ListedJob("Headers", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Files of several pieces get zip64 local headers; small ones do not.
    const size_t large = 3 * (size_t(256) << 10) + 17;
    WriteBytes(src + "large.bin", Pattern(large, 1));
    WriteBytes(src + "small.txt", "small");
    std::vector<std::pair<int, wxString>> archives;
    archives.emplace_back(BackupTypeFull, BackUp(job, BackupTypeFull));

    WriteBytes(src + "added-later.bin", Pattern(large, 2));
    archives.emplace_back(BackupTypeDifferential, BackUp(job, BackupTypeDifferential));

    WriteBytes(src + "added-last.bin", Pattern(large + 5000, 3));
    WriteBytes(src + "small.txt", "changed");
    archives.emplace_back(BackupTypeIncremental, BackUp(job, BackupTypeIncremental));

    for (const auto& [type, archive] : archives) {
        SCOPED_TRACE(wxString::Format("backup type %d", type).utf8_string());
        ASSERT_FALSE(archive.empty());
        int zip64Headers = 0;
        CheckZip64LocalHeaders(archive, zip64Headers);
        EXPECT_GE(zip64Headers, 1) << "the large file's entry has a zip64 local header";
    }
}
