// An entry read into memory whole: what it holds, checked; nothing reserved
// for the length its archive claims before the bytes are there.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ExtractZip.h"
#include "core/ZipEntryReader.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

class ZipEntryReaderTest : public quorvel::test::TempDirTest {};

// The archive's bytes with the unpacked length of its first entry, in its
// local header and its directory record, made `size`.
std::string WithClaimedSize(std::string zip, const std::string& name, uint32_t size)
{
    for (const size_t sizeAt : {zip.find(name) - 30 + 22, zip.rfind(name) - 46 + 24}) {
        for (size_t i = 0; i < 4; ++i)
            zip[sizeAt + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    return zip;
}

}  // namespace

TEST_F(ZipEntryReaderTest, AnEntryGrowsInMemoryAsItsBytesArriveNotAsItsArchiveClaims)
{
    constexpr uint64_t kLargest = 1024ull * 1024 * 1024;
    const std::string data = "ten bytes.";
    const std::string zip = quorvel::test::ZipBuilder().Add("entry.txt", data).Bytes();
    const struct {
        const char* what;
        std::string bytes;
        ZipEntryOutcome outcome;
        std::string read;
    } cases[] = {
        {"the length it holds", zip, ZipEntryOutcome::Written, data},
        {"a claim of 900 MiB", WithClaimedSize(zip, "entry.txt", 900u * 1024 * 1024), ZipEntryOutcome::Damaged, ""},
        {"a claim over the largest asked for", WithClaimedSize(zip, "entry.txt", 0xfffffff0u),
         ZipEntryOutcome::Damaged, ""},
    };
    int n = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const ZipArchive archive(WriteFile(wxString::Format("archive%d.zip", ++n), each.bytes));
        ASSERT_EQ(archive.Count(), 1u);
        std::string read;
        EXPECT_EQ(ReadZipEntry(archive, 0, kLargest, read), each.outcome);
        if (each.outcome == ZipEntryOutcome::Written) {
            EXPECT_EQ(read, each.read);
        }
        EXPECT_LT(read.capacity(), 64u * 1024) << "memory taken for what the archive claims";
    }
}
