#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ExtractZip.h"
#include "core/ZipNames.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"

namespace {

void Put(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

uint64_t Get(const std::string& bytes, size_t at, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The archive with its end record moved into zip64 records, as an archive
// of very many entries or a very large one has them.
std::string WithZip64End(const std::string& zip)
{
    const size_t end = zip.size() - 22;
    const uint64_t entries = Get(zip, end + 10, 2);
    const uint64_t size = Get(zip, end + 12, 4);
    const uint64_t offset = Get(zip, end + 16, 4);
    std::string out = zip.substr(0, end);
    const uint64_t zip64End = out.size();
    Put(out, 0x06064b50, 4);
    Put(out, 44, 8);
    Put(out, 45, 2);
    Put(out, 45, 2);
    Put(out, 0, 4);
    Put(out, 0, 4);
    Put(out, entries, 8);
    Put(out, entries, 8);
    Put(out, size, 8);
    Put(out, offset, 8);
    Put(out, 0x07064b50, 4);
    Put(out, 0, 4);
    Put(out, zip64End, 8);
    Put(out, 1, 4);
    Put(out, 0x06054b50, 4);
    Put(out, 0, 4);
    Put(out, 0xffff, 2);
    Put(out, 0xffff, 2);
    Put(out, 0xffffffff, 4);
    Put(out, 0xffffffff, 4);
    Put(out, 0, 2);
    return out;
}

std::string WithComment(std::string zip, const std::string& comment)
{
    zip[zip.size() - 2] = static_cast<char>(comment.size() & 0xff);
    zip[zip.size() - 1] = static_cast<char>(comment.size() >> 8);
    return zip + comment;
}

}  // namespace

class ZipNamesTest : public quorvel::test::TempDirTest {};

TEST_F(ZipNamesTest, NamesAreReadAsStoredWhereverTheDirectoryIs)
{
    const std::string plain = quorvel::test::ZipBuilder()
                                  .Add("\\leading", "1")
                                  .Add("trailing\\", "2")
                                  .Add(".\\dot", "3")
                                  .Add("folder/", "")
                                  .Add("folder/a\\b", "4")
                                  .Bytes();
    struct Case {
        std::string name;
        std::string bytes;
        bool extracted;  // the zip library reads it too
    };
    const std::vector<Case> cases = {
        {"plain", plain, true},
        {"zip64 end records", WithZip64End(plain), true},
        {"a comment after the end record", WithComment(plain, "a comment"), true},
        {"a comment holding the end signature", WithComment(plain, "a comment PK\x05\x06 with a false signature"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString archive = WriteFile(c.name + ".zip", c.bytes);
        std::vector<StoredZipName> names;
        ASSERT_TRUE(ReadStoredZipNames(archive, names));
        ASSERT_EQ(names.size(), 5u);
        const std::vector<wxString> expected = {"\\leading", "trailing\\", ".\\dot", "folder", "folder/a\\b"};
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].name, expected[i]);
            EXPECT_EQ(names[i].isFolder, i == 3) << i;
        }
        if (!c.extracted)
            continue;
        const wxString destination = PathOf(wxString(c.name) + "-out/");
        EXPECT_TRUE(ExtractZip(archive, destination));
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "trailing\\"), "2");
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "folder/a\\b"), "4");
    }

    std::vector<StoredZipName> names;
    EXPECT_FALSE(ReadStoredZipNames(WriteFile("truncated.zip", plain.substr(0, plain.size() - 30)), names));
    EXPECT_FALSE(ReadStoredZipNames(WriteFile("garbage.zip", "not a zip archive at all"), names));
    EXPECT_FALSE(ReadStoredZipNames(PathOf("missing.zip"), names));
}
