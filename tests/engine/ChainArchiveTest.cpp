// Reading an archive of a backup chain in place: its directory must be read
// to its end, whatever count its end record gives, and a damaged entry is
// found when the archive is checked whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/wfstream.h>

#include "core/ZipNames.h"
#include "engine/ChainArchive.h"
#include "engine/ZipContainer.h"
#include "support/TempDirTest.h"
#include "support/ZipBuilder.h"
#include "platform/ExactFileNames.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

class ChainArchiveTest : public quorvel::test::TempDirTest {
protected:
    // An archive of `count` empty entries written as backups write them.
    wxString WrittenArchive(size_t count)
    {
        const wxString path = PathOf(wxString::Format("written-%zu.zip", count));
        wxFileOutputStream file(path);
        ZipContainer zip(file);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(zip.BeginEntry("f/" + std::to_string(i), platform::FileStamp(), 5, true, true));
            EXPECT_TRUE(zip.EndEntry(0, 0));
        }
        EXPECT_TRUE(zip.Close());
        return path;
    }

    wxString BuiltArchive(size_t count)
    {
        quorvel::test::ZipBuilder builder;
        for (size_t i = 0; i < count; ++i)
            builder.Add("f/" + std::to_string(i), "");
        const wxString path = PathOf(wxString::Format("built-%zu.zip", count));
        WriteBytes(path, builder.Bytes());
        return path;
    }
};

}  // namespace

// Counts of 65,535 and more: every entry is listed, or the archive is not
// taken as read whole.
TEST_F(ChainArchiveTest, TheDirectoryIsReadToItsEndWhateverTheCount)
{
    struct Case {
        const char* name;
        wxString archive;
        bool readWhole;
        size_t entries;
    };
    const Case cases[] = {
        {"a few entries", WrittenArchive(3), true, 3},
        {"written, 65,540 entries", WrittenArchive(65540), true, 65540},
        {"exactly 65,535 entries", BuiltArchive(65535), true, 65535},
        // The end record's count wraps to 2: a reader that trusts it lists
        // two entries of 65,538.
        {"a count that wrapped", BuiltArchive(65538), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChainArchive archive(c.archive);
        EXPECT_EQ(archive.IsOk(), c.readWhole);
        if (c.readWhole) {
            EXPECT_EQ(archive.Entries().size(), c.entries);
            EXPECT_EQ(archive.Name(archive.Entries().size() - 1), "f/" + std::to_string(c.entries - 1));
        }
    }
}

TEST_F(ChainArchiveTest, ADamagedEntryFailsTheCheckAndItsRead)
{
    const std::string data(5000, 'q');
    const wxString path = PathOf("damaged.zip");
    std::string bytes = quorvel::test::ZipBuilder().Add("a", "first").Add("b", data).Add("c", "last").Bytes();
    ChainArchive sound(path);  // missing yet
    EXPECT_FALSE(sound.IsOk());
    WriteBytes(path, bytes);
    {
        ChainArchive archive(path);
        ASSERT_TRUE(archive.IsOk());
        EXPECT_TRUE(archive.VerifyAll(2, nullptr));
        std::string read;
        EXPECT_TRUE(archive.Read(1, [&](const char* piece, size_t size) {
            read.append(piece, size);
            return true;
        }));
        EXPECT_EQ(read, data);
    }
    bytes[bytes.find("qqqq") + 100] ^= 0x01;
    WriteBytes(path, bytes);
    ChainArchive archive(path);
    ASSERT_TRUE(archive.IsOk());
    size_t checked = 0;
    EXPECT_FALSE(archive.VerifyAll(2, [&](size_t) { ++checked; }));
    EXPECT_EQ(checked, 1u) << "the entries before the damaged one are reported";
    EXPECT_FALSE(archive.Read(1, [](const char*, size_t) { return true; }));
    EXPECT_FALSE(archive.ExtractTo(1, PathOf("b-copy")));
    EXPECT_FALSE(wxFileExists(PathOf("b-copy"))) << "no partial copy is left";
    EXPECT_TRUE(archive.ExtractTo(2, PathOf("c-copy")));
    EXPECT_EQ(ReadBytes(PathOf("c-copy")), "last");
}

// From 65,535 entries on, the end of the archive needs zip64 records: without
// them unzip reports an error and the program's own reader refuses the
// archive, so a large backup could not be restored.
TEST_F(ChainArchiveTest, WrittenArchivesOfEveryEntryCountAreReadWhole)
{
    for (const size_t count : {size_t(65534), size_t(65535), size_t(70000)}) {
        SCOPED_TRACE(count);
        const wxString archive = WrittenArchive(count);
        std::vector<ZipDirectoryEntry> entries;
        ASSERT_TRUE(ReadZipDirectory(archive, entries));
        ASSERT_EQ(entries.size(), count);
        EXPECT_EQ(entries.back().name, "f/" + std::to_string(count - 1));
        const std::string test = "unzip -tqq '" + std::string(archive.utf8_str()) + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(test.c_str()), 0);
    }
}

// A name that unpacking would refuse is marked so, and names itself only for
// messages: a NUL in it is never cut off to leave a shorter path.
TEST_F(ChainArchiveTest, ANameHoldingANulIsNotPlainAndOnlyShown)
{
    const wxString path = PathOf("nul.zip");
    WriteBytes(path, quorvel::test::ZipBuilder()
                         .Add(quorvel::test::LiteralBytes("..\0/x.txt"), "escape")
                         .Add(quorvel::test::LiteralBytes("a\0b"), "cut")
                         .Add("plain/name.txt", "fine")
                         .Bytes());
    ChainArchive archive(path);
    ASSERT_TRUE(archive.IsOk());
    ASSERT_EQ(archive.Entries().size(), 3u);
    EXPECT_FALSE(archive.Entries()[0].plain);
    EXPECT_EQ(platform::ShownName(archive.NameText(0)), "..\\x00/x.txt");
    EXPECT_FALSE(archive.Entries()[1].plain);
    EXPECT_EQ(platform::ShownName(archive.NameText(1)), "a\\x00b");
    EXPECT_TRUE(archive.Entries()[2].plain);
    EXPECT_EQ(archive.Name(2), "plain/name.txt");
}
