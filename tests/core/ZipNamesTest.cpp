/*
 * Checks how the zip directory reader treats names, stamps and records. It covers stored names:
 * backslashes are kept, a trailing slash marks a folder, a zero byte refuses the name, and bytes
 * that are not UTF-8 stay exact. It covers the mode and time an entry gives for each made-by host,
 * and record-by-record reading of directories in several layouts. Each test builds an archive with
 * ZipBuilder, may patch its bytes with the two helpers below, and writes it into the test's
 * temporary folder through WriteFile and PathOf. ReadStoredZipNames, ReadZipDirectory,
 * StampOfEntry and ZipArchive then read it, and ExtractZip unpacks it where the zip library can.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>

#include "core/ExtractZip.h"
#include "core/ZipNames.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"
#include "platform/ExactFileNames.h"

namespace {

// The archive with each central header naming MS-DOS and zip version 4.5.
std::string AllMadeByMsDos(std::string zip)
{
    // Each match of the central header signature is a record start; bytes 4 and 5 after it are the
    // two-byte "version made by" field of the zip format.
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        // The low byte is the zip specification version (45 for 4.5) and the high byte the host
        // system, where 0 is MS-DOS.
        zip[at + 4] = 45;
        zip[at + 5] = 0;
    }
    return zip;
}

std::string WithComment(std::string zip, const std::string& comment)
{
    // The last two bytes of the end record are its comment length, little-endian; "a comment"
    // gives 9 then 0. This holds only while the archive has no comment yet, so the end record is
    // the archive's last bytes.
    zip[zip.size() - 2] = static_cast<char>(comment.size() & 0xff);
    zip[zip.size() - 1] = static_cast<char>(comment.size() >> 8);
    // The comment's bytes follow the end record, which is how a zip archive carries one.
    return zip + comment;
}

}  // namespace

class ZipNamesTest : public quorvel::test::TempDirTest {};

TEST_F(ZipNamesTest, NamesAreReadAsStoredWhereverTheDirectoryIs)
{
    // The names put backslashes at the start, at the end, after a dot and inside a path, so any
    // reader that turns them into separators or strips them shows up.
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
    // The same five entries in four layouts: zip64 end records and a trailing comment both move
    // the end record the reader must find.
    const std::vector<Case> cases = {
        {"plain", plain, true},
        {"zip64 end records", quorvel::test::WithZip64EndRecords(plain), true},
        {"a comment after the end record", WithComment(plain, "a comment"), true},
        {"a comment holding the end signature", WithComment(plain, "a comment PK\x05\x06 with a false signature"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString archive = WriteFile(c.name + ".zip", c.bytes);
        std::vector<StoredZipName> names;
        // Names are read from the directory alone, so this holds even for the case the zip library
        // cannot extract.
        ASSERT_TRUE(ReadStoredZipNames(archive, names));
        // "folder/" comes back as "folder" with isFolder set, while the backslash that ends
        // "trailing\\" stays part of a file's name and marks nothing.
        ASSERT_EQ(names.size(), 5u);
        const std::vector<wxString> expected = {"\\leading", "trailing\\", ".\\dot", "folder", "folder/a\\b"};
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].name, expected[i]);
            EXPECT_EQ(names[i].isFolder, i == 3) << i;
        }
        // Only layouts the zip library reads are extracted; the false-signature case stops after
        // its names are checked.
        if (!c.extracted)
            continue;
        const wxString destination = PathOf(wxString(c.name) + "-out/");
        EXPECT_TRUE(ExtractZip(archive, destination));
        // Unpacking makes a file whose name holds the backslash itself, not a subfolder.
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "trailing\\"), "2");
        EXPECT_EQ(quorvel::test::ReadBytes(destination + "folder/a\\b"), "4");
    }

    std::vector<StoredZipName> names;
    // Cutting the last 30 bytes takes off the 22-byte end record, so no directory can be found.
    EXPECT_FALSE(ReadStoredZipNames(WriteFile("truncated.zip", plain.substr(0, plain.size() - 30)), names));
    EXPECT_FALSE(ReadStoredZipNames(WriteFile("garbage.zip", "not a zip archive at all"), names));
    // A path with no file behind it fails the same way as damage.
    EXPECT_FALSE(ReadStoredZipNames(PathOf("missing.zip"), names));
}

TEST_F(ZipNamesTest, ANameHoldingANulIsRefusedButShown)
{
    struct Case {
        std::string raw;
        const char* shown;
    };
    // Each raw name holds a zero byte, which a string built from a plain C literal would end at.
    // The shown form writes every zero or non-UTF-8 byte as \x and two uppercase hex digits, and
    // drops a trailing slash, as "dir\\x00" shows.
    const std::vector<Case> cases = {
        {quorvel::test::LiteralBytes("..\0/x.txt"), "..\\x00/x.txt"},
        {quorvel::test::LiteralBytes("a\0"), "a\\x00"},
        {quorvel::test::LiteralBytes("dir\0/"), "dir\\x00"},
        {quorvel::test::LiteralBytes("caf\xe9\0.txt"), "caf\\xE9\\x00.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        StoredZipName stored;
        // A stale value is set first so the test proves that a refusal empties the name, not just
        // leaves it.
        stored.name = "stale";
        EXPECT_FALSE(StoredNameOf(c.raw, stored));
        EXPECT_TRUE(stored.name.empty());
        // The shown form is still filled in on refusal, so the name can be reported.
        EXPECT_EQ(platform::ShownName(stored.shown), c.shown);

        std::vector<StoredZipName> names;
        // A refused name among good ones fails the whole read of names, not just its own entry.
        const wxString archive =
            WriteFile("refused.zip", quorvel::test::ZipBuilder().Add("fine.txt", "1").Add(c.raw, "2").Bytes());
        EXPECT_FALSE(ReadStoredZipNames(archive, names));
    }
    StoredZipName plain;
    // Valid UTF-8 with a trailing slash: the name is decoded without the slash, isFolder is set,
    // and the shown form equals the name.
    ASSERT_TRUE(StoredNameOf("d\xc3\xa9j\xc3\xa0/", plain));
    EXPECT_EQ(plain.name, wxString::FromUTF8("d\xc3\xa9j\xc3\xa0"));
    EXPECT_EQ(plain.shown, plain.name);
    EXPECT_TRUE(plain.isFolder);
    // A name that is no UTF-8 is a name like any other: its exact bytes.
    StoredZipName latin;
    ASSERT_TRUE(StoredNameOf("caf\xe9.txt", latin));
    // BytesOfName recovers the stored bytes exactly, while the shown form escapes the byte that is
    // not UTF-8.
    EXPECT_EQ(platform::BytesOfName(latin.name), "caf\xe9.txt");
    EXPECT_EQ(platform::ShownName(latin.shown), "caf\\xE9.txt");
}

TEST_F(ZipNamesTest, AnEntryGivesTheModeAndTimeItRecords)
{
    // LocalDosMoment gives both the packed DOS date and time and the seconds that DOS time means
    // in local time, used as the expected time when no Unix stamp is taken.
    const quorvel::test::DosMoment moment = quorvel::test::LocalDosMoment(2001, 2, 3, 4, 5, 6);
    const uint32_t dos = moment.dosDateTime;
    const int64_t dosTime = moment.time;

    struct Case {
        const char* name;
        uint16_t madeBy;
        uint32_t mode;
        bool hasUnixTime;
        uint32_t expectedMode;
        int64_t expectedTime;
    };
    // The rule these cases trace is as follows. Host byte 3 (0x031e) takes the high 16 bits as the
    // mode, whatever they hold. Host 0 (0x0014, 0x002d) takes them only when they name a regular
    // file or a folder, else 0; 0644 alone and a link both give 0. hasUnixTime picks unixTime over
    // the DOS time.
    const std::vector<Case> cases = {
        {"Unix, extended time stamp", 0x031e, S_IFREG | 04755, true, S_IFREG | 04755, 981173107},
        {"Unix, DOS time only", 0x031e, S_IFREG | 0640, false, S_IFREG | 0640, dosTime},
        {"Unix without a mode", 0x031e, 0, false, 0, dosTime},
        // A writer that names MS-DOS for every zip64 entry still records
        // the mode of a file or folder.
        {"zip64 entry named MS-DOS, a file's mode", 0x002d, S_IFREG | 0600, true, S_IFREG | 0600, 981173107},
        {"zip64 entry named MS-DOS, a folder's mode", 0x002d, S_IFDIR | 0700, false, S_IFDIR | 0700, dosTime},
        {"made on DOS, a file's mode", 0x0014, S_IFREG | 0777, true, S_IFREG | 0777, 981173107},
        {"made on DOS, DOS attributes only", 0x0014, 0, true, 0, 981173107},
        {"made on DOS, no file's or folder's type", 0x0014, 0644, false, 0, dosTime},
        {"made on DOS, a link's mode", 0x0014, S_IFLNK | 0777, false, 0, dosTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZipDirectoryEntry entry;
        entry.madeBy = c.madeBy;
        // The low byte holds MS-DOS attributes (archive, read-only).
        entry.externalAttributes = (c.mode << 16) | 0x21;
        entry.dosDateTime = dos;
        entry.hasUnixTime = c.hasUnixTime;
        // unixTime is set in every case, so only hasUnixTime decides whether it is used.
        entry.unixTime = 981173107;
        const platform::FileStamp stamp = StampOfEntry(entry);
        EXPECT_EQ(stamp.mode, c.expectedMode);
        EXPECT_EQ(stamp.modified, c.expectedTime);
    }

    // The same fields as the directory holds them.
    const wxString archive = WriteFile("stamped.zip", quorvel::test::ZipBuilder()
                                                          .AddStamped("a", "1", S_IFREG | 0751, dos, 981173107)
                                                          .AddStamped("b", "2", S_IFREG | 0600, dos)
                                                          .Add("c", "3")
                                                          .Bytes());
    // Entries read back from a built archive: one stamped with a Unix time, one with a mode but
    // only a DOS time, and one plain entry.
    std::vector<ZipDirectoryEntry> entries;
    ASSERT_TRUE(ReadZipDirectory(archive, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(StampOfEntry(entries[0]).mode, S_IFREG | 0751u);
    EXPECT_EQ(StampOfEntry(entries[0]).modified, 981173107);
    EXPECT_EQ(StampOfEntry(entries[1]).mode, S_IFREG | 0600u);
    EXPECT_EQ(StampOfEntry(entries[1]).modified, dosTime);
    // An entry added without a stamp records no mode, so its stamp's mode is 0.
    EXPECT_EQ(StampOfEntry(entries[2]).mode, 0u);
}

TEST_F(ZipNamesTest, AFileOfAnEntryNamedMsDosWithAUnixModeIsUnpackedWithThatMode)
{
    const quorvel::test::DosMoment moment = quorvel::test::LocalDosMoment(2001, 2, 3, 4, 5, 6);
    // As archives written before had every zip64 entry: version 4.5, MS-DOS.
    const wxString archive = WriteFile("dos.zip", AllMadeByMsDos(quorvel::test::ZipBuilder()
                                                                     .AddStamped("key", "secret", S_IFREG | 0600,
                                                                                 moment.dosDateTime, 981173107)
                                                                     .Add("plain", "text")
                                                                     .Bytes()));
    // The archive is unpacked after every central record has been rewritten to name MS-DOS.
    ASSERT_TRUE(ExtractZip(archive, PathOf("out")));
    struct stat status {};
    ASSERT_EQ(::stat(PathOf("out/key").fn_str(), &status), 0);
    // The file keeps 0600 from the recorded mode, even though the host byte says MS-DOS.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // The time comes from the Unix stamp rather than the DOS field.
    EXPECT_EQ(status.st_mtime, 981173107);
    EXPECT_TRUE(wxFileExists(PathOf("out/plain")));
}

// The directory is read in blocks, record by record: records with comments,
// records that straddle the blocks, a record longer than a block, and many
// records all come back as stored, the last one found from the directory's
// end too.
TEST_F(ZipNamesTest, EveryDirectoryRecordIsReadWholeWhateverItsLengthOrPlace)
{
    // The name is kept 10 bytes under the 16-bit length limit; the comment uses the full 0xffff,
    // the most a record's comment length field can hold.
    const std::string longName(0xffff - 10, 'n');
    const std::string longComment(0xffff, 'c');
    std::vector<std::string> manyNames;
    // The i % 97 underscores vary each name's length, so the 3000 records start at ever-shifting
    // offsets relative to any block boundary.
    for (int i = 0; i < 3000; ++i)
        manyNames.push_back("a folder with a long name/file number " + std::to_string(i) + std::string(i % 97, '_'));
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> comments;  // none where shorter than the names
    };
    const std::vector<Case> cases = {
        {"a comment on each entry", {"a.txt", "folder/b.txt", "c.txt"}, {"one", "", "a third comment"}},
        {"the longest comment on an entry before others", {"a.txt", "b.txt", "c.txt"}, {longComment, "x"}},
        {"a name and a comment longer than a block", {"a.txt", longName, "c.txt"}, {"", longComment, "z"}},
        {"thousands of entries", manyNames, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quorvel::test::ZipBuilder builder;
        // An entry gets a comment only where its index is within the case's comments; the rest get
        // an empty one.
        for (size_t i = 0; i < c.names.size(); ++i)
            builder.AddCommented(c.names[i], "data " + std::to_string(i), i < c.comments.size() ? c.comments[i] : "");
        const std::string bytes = builder.Bytes();
        // Every case is read twice: as built, and with zip64 end records that move where the
        // directory's end is found.
        for (const auto& [layout, archiveBytes] :
             {std::pair<const char*, std::string>{"plain", bytes}, {"zip64", quorvel::test::WithZip64EndRecords(bytes)}}) {
            SCOPED_TRACE(layout);
            const wxString archive = WriteFile("commented.zip", archiveBytes);
            std::vector<ZipDirectoryEntry> entries;
            ASSERT_TRUE(ReadZipDirectory(archive, entries));
            ASSERT_EQ(entries.size(), c.names.size());
            for (size_t i = 0; i < entries.size(); ++i)
                EXPECT_EQ(entries[i].name, c.names[i]) << i;
            // LastEntry reads only the final directory record, found from the directory's end
            // rather than by walking from its start.
            const ZipArchive last(archive, ZipDirectoryPart::LastEntry);
            ASSERT_EQ(last.Count(), 1u);
            EXPECT_EQ(last.RawName(0), c.names.back());
        }
    }
}

// A directory record whose name, extra field or comment runs past the
// directory's end is damage: the directory is not read whole, the records
// before it are kept, and nothing past the directory is read as a record.
TEST_F(ZipNamesTest, ARecordRunningPastTheDirectorysEndIsDamage)
{
    const std::string bytes = quorvel::test::ZipBuilder().Add("first.txt", "1").Add("second.txt", "2").Bytes();
    // rfind gives the second and last central record, whose lengths are then inflated.
    const size_t lastRecord = bytes.rfind("PK\x01\x02");
    ASSERT_NE(lastRecord, std::string::npos);
    const struct {
        const char* what;
        size_t lengthAt;  // the length field made longer, from the record's start
        size_t longer;
    } cases[] = {
        {"its name", 28, 23},
        {"its name, by far", 28, 60000},
        {"its extra field", 30, 23},
        {"its comment", 32, 23},
        {"its comment, by one byte", 32, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string damaged = bytes;
        // The 16-bit little-endian length at offset 28 (name), 30 (extra field) or 32 (comment) is
        // read and grown. For example "second.txt" has name length 10, so +23 writes 33, 0, and
        // +60000 writes 60010, which still fits 16 bits.
        const size_t length = static_cast<unsigned char>(damaged[lastRecord + c.lengthAt]) +
                              (static_cast<unsigned char>(damaged[lastRecord + c.lengthAt + 1]) << 8) + c.longer;
        damaged[lastRecord + c.lengthAt] = static_cast<char>(length & 0xff);
        damaged[lastRecord + c.lengthAt + 1] = static_cast<char>(length >> 8);
        const wxString archive = WriteFile("damaged.zip", damaged);
        std::vector<ZipDirectoryEntry> entries;
        // The read fails, but what it collected before the bad record is kept in entries.
        EXPECT_FALSE(ReadZipDirectory(archive, entries));
        // Exactly the first record survives, so the bytes past the directory were not taken as
        // another record.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "first.txt");
        // Reading names alone fails on the same damage.
        std::vector<StoredZipName> names;
        EXPECT_FALSE(ReadStoredZipNames(archive, names));
    }
}
