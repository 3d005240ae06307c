// A backup's header (kind, parent, date) read from its archive: the
// manifest found from the end of the archive's directory and unpacked only
// as far as its header, whatever the backup's files or what the manifest
// unpacks to; archives laid out otherwise still read; a header that cannot
// be read whole is no header.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/xml/xml.h>
#include <zlib.h>

#include "ChangesFixture.h"
#include "core/DataFileLimits.h"
#include "core/ExtractZip.h"
#include "core/ZipEntryReader.h"
#include "engine/BackupEngine.h"
#include "engine/ManifestHeader.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"
#include "support/ZipBuilder.h"

using quorvel::test::WriteBytes;
using quorvel::test::ZipBuilder;

namespace {

// The most a header read may unpack: the longest header, and the chunk
// being unpacked when it was passed.
constexpr uint64_t kMostUnpacked = DataFileLimits::kManifestHeader + ZipEntryReader::kChunkSize;

const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"Docs\"/>\n"
    "  <JobSource Source=\"/home/user/docs/\"/>\n  <JobType Type=\"Incremental\"/>\n"
    "  <DateTime>\n    <JobCreationDate Date=\"2021-03-04T05:06:07\"/>\n  </DateTime>\n"
    "  <AssociatedParentBackup ParentBackup=\"/backups/parent.zip\"/>\n";
const std::string kRecord = "  <File name=\"folder/file.txt\" checksum=\"352441c2\"/>\n";
const std::string kEnd = "</BackupInfo>\n";

struct Deflated {
    std::string bytes;
    uint32_t crc = 0;
    uint64_t size = 0;
};

// `head`, then `line` again and again for about `repeatedSize` bytes, then
// `tail`, deflated without ever holding the text: a block of lines is
// deflated once, after a full flush and ending with one (so that it stands
// on its own), and its bytes are repeated.
Deflated DeflateRepeated(const std::string& head, const std::string& line, uint64_t repeatedSize,
                         const std::string& tail)
{
    std::string block;
    while (block.size() + line.size() <= 1024 * 1024)
        block += line;
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    const auto deflate = [&stream](const std::string& text, int flush) {
        std::string out(deflateBound(&stream, text.size()) + 64, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_NE(::deflate(&stream, flush), Z_STREAM_ERROR);
        EXPECT_EQ(stream.avail_in, 0u);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    const auto crcOf = [](const std::string& text) {
        const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
        return static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(text.size())));
    };
    Deflated result;
    result.bytes = deflate(head, Z_FULL_FLUSH);
    result.crc = crcOf(head);
    result.size = head.size();
    const std::string deflatedBlock = deflate(block, Z_FULL_FLUSH);
    const uint32_t blockCrc = crcOf(block);
    for (uint64_t repeated = 0; repeated < repeatedSize; repeated += block.size()) {
        result.bytes += deflatedBlock;
        result.crc = static_cast<uint32_t>(crc32_combine(result.crc, blockCrc, static_cast<z_off_t>(block.size())));
        result.size += block.size();
    }
    result.bytes += deflate(tail, Z_FINISH);
    result.crc = static_cast<uint32_t>(crc32_combine(result.crc, crcOf(tail), static_cast<z_off_t>(tail.size())));
    result.size += tail.size();
    deflateEnd(&stream);
    return result;
}

std::string Text(const wxDateTime& when)
{
    return when.IsValid() ? when.FormatISOCombined('T').ToStdString() : "invalid";
}

// The archive's bytes with `padding` inserted before its directory, the end
// record telling where the directory now begins.
std::string WithBytesBeforeTheDirectory(std::string zip, const std::string& padding)
{
    const size_t end = zip.size() - 22;
    uint32_t start = 0;
    for (int i = 3; i >= 0; --i)
        start = (start << 8) | static_cast<unsigned char>(zip[end + 16 + static_cast<size_t>(i)]);
    zip.insert(start, padding);
    start += static_cast<uint32_t>(padding.size());
    for (size_t i = 0; i < 4; ++i)
        zip[end + padding.size() + 16 + i] = static_cast<char>((start >> (8 * i)) & 0xff);
    return zip;
}

// The archive's bytes with the CRC-32 of its entry named `name` made
// another, in its local header (`local`) or in its directory record.
std::string WithOtherCrc(std::string zip, const std::string& name, bool local)
{
    const size_t nameAt = local ? zip.find(name) : zip.rfind(name);
    const size_t crcAt = nameAt - (local ? 30 : 46) + (local ? 14 : 16);
    zip[crcAt] = static_cast<char>(zip[crcAt] ^ 0x5a);
    return zip;
}

class ManifestHeaderTest : public quorvel::test::TempDirTest {
protected:
    wxString Write(const std::string& bytes)
    {
        const wxString path = PathOf(wxString::Format("archive%d.zip", ++written));
        WriteBytes(path, bytes);
        return path;
    }

    int written = 0;
};

}  // namespace

// A small archive whose manifest unpacks to 900 MiB of one line repeated,
// lying among a job's backups: a header read unpacks a bounded part of it,
// counted (it would take seconds and, read whole, the memory of it).
TEST_F(ManifestHeaderTest, AManifestThatUnpacksToNineHundredMebibytesCostsAHeaderReadNoMore)
{
    constexpr uint64_t k900MiB = 900ull * 1024 * 1024;
    const struct {
        const char* what;
        std::string head;
        std::string line;
        std::string tail;
        bool read;
        const char* type;
    } cases[] = {
        {"the header, then records", kHeader, kRecord, kEnd, true, "Incremental"},
        {"blank lines before the header ends", "<BackupInfo>\n  <JobType Type=\"Full\"/>\n", "    \n",
         "<File name=\"a\"/></BackupInfo>", false, ""},
        {"records without a header or a root", "", kRecord, "", true, ""},
        // The header's elements are read on for past the records, within
        // the header's limit.
        {"a full backup's kind after its first record",
         "<BackupInfo>\n  <JobName Title=\"Docs\"/>\n  <JobSource Source=\"/home/user/docs/\"/>\n"
         "  <DateTime><JobCreationDate Date=\"2021-03-04T05:06:07\"/></DateTime>\n" +
             kRecord + "  <JobType Type=\"Full\"/>\n",
         kRecord, kEnd, true, "Full"},
        {"an incremental backup's kind after all its records",
         "<BackupInfo>\n  <JobName Title=\"Docs\"/>\n  <JobSource Source=\"/home/user/docs/\"/>\n"
         "  <DateTime><JobCreationDate Date=\"2021-03-04T05:06:07\"/></DateTime>\n"
         "  <AssociatedParentBackup ParentBackup=\"/backups/parent.zip\"/>\n",
         kRecord, "  <JobType Type=\"Incremental\"/>\n" + kEnd, false, ""},
        {"an incremental backup that records no parent",
         "<BackupInfo>\n  <JobName Title=\"Docs\"/>\n  <JobSource Source=\"/home/user/docs/\"/>\n"
         "  <JobType Type=\"Incremental\"/>\n  <DateTime><JobCreationDate Date=\"2021-03-04T05:06:07\"/>"
         "</DateTime>\n",
         kRecord, kEnd, false, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const Deflated manifest = DeflateRepeated(each.head, each.line, k900MiB, each.tail);
        ASSERT_GT(manifest.size, k900MiB);
        ASSERT_LT(manifest.bytes.size(), 8u * 1024 * 1024) << "a small archive";
        const wxString archive = Write(ZipBuilder()
                                           .Add("a.txt", "abc")
                                           .AddDeflated(".quorvelinfo", manifest.bytes, manifest.crc,
                                                        static_cast<uint32_t>(manifest.size))
                                           .Bytes());

        wxXmlDocument header;
        const ManifestHeaderRead read = ReadManifestHeader(archive, header);
        EXPECT_EQ(read.read, each.read);
        EXPECT_FALSE(read.wholeDirectory);
        EXPECT_GT(read.inflated, 0u);
        EXPECT_LE(read.inflated, kMostUnpacked);
        EXPECT_EQ(BackupEngine::ReadBackupHeader(archive).type, each.type);
    }
}

// What a backup's own archive holds, of each kind, made by the engine: the
// manifest is found from the directory's end, unpacked only in part (it
// lists some 1,500 files), and gives what the manifest records.
class ManifestHeaderOfBackupsTest : public quorvel::test::changes::ChangesFixture {};

TEST_F(ManifestHeaderOfBackupsTest, EachKindOfBackupHasItsHeaderReadFromTheDirectorysEndAndOnlyInPart)
{
    using quorvel::test::changes::Pattern;
    const Job job = ListedJob("Headers", ComparisonCrc32Checksum);
    const wxString folder = job.GetSource() + "a folder whose name takes a good part of each record/";
    for (int i = 0; i < 1500; ++i)
        WriteBytes(folder + wxString::Format("file number %04d with a long name.txt", i), Pattern(16, i));
    const wxString full = BackUp(job, BackupTypeFull);
    WriteBytes(folder + "file number 0000 with a long name.txt", "changed");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    WriteBytes(folder + "file number 0001 with a long name.txt", "changed");
    const wxString incremental = BackUp(job, BackupTypeIncremental);

    const struct {
        wxString archive;
        const char* type;
        wxString parent;
    } cases[] = {
        {full, "Full", ""},
        {differential, "Differential", full},
        {incremental, "Incremental", differential},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.type);
        ASSERT_FALSE(each.archive.empty());
        const ZipArchive zip(each.archive);
        ASSERT_GT(zip.Count(), 0u);
        ASSERT_EQ(zip.RawName(zip.Count() - 1), ".quorvelinfo") << "the manifest comes last";

        wxXmlDocument header;
        const ManifestHeaderRead read = ReadManifestHeader(each.archive, header);
        EXPECT_TRUE(read.read);
        EXPECT_FALSE(read.wholeDirectory);
        EXPECT_LT(read.inflated, zip.Size(zip.Count() - 1)) << "the manifest unpacked whole";
        const BackupHeader recorded = BackupEngine::ReadBackupHeader(each.archive);
        EXPECT_EQ(recorded.type, each.type);
        EXPECT_EQ(recorded.parent, each.parent);
        EXPECT_TRUE(recorded.created.IsValid());
    }
}

// Archives made otherwise (by other zip tools, or by hand) are read through
// their whole directory where their last entry is no manifest in its place,
// and give the same header.
TEST_F(ManifestHeaderTest, ArchivesLaidOutOtherwiseAreReadThroughTheirWholeDirectory)
{
    const std::string manifest = kHeader + kRecord + kEnd;
    const std::string asWritten = ZipBuilder().Add("a.txt", "abc").Add(".quorvelinfo", manifest).Bytes();
    const struct {
        const char* what;
        std::string bytes;
        bool wholeDirectory;
    } cases[] = {
        {"the manifest last, as the writers put it", asWritten, false},
        {"bytes in front of the archive", "a program that unpacks what follows" + asWritten, false},
        {"zip64 end records, as a large archive has them", quorvel::test::WithZip64EndRecords(asWritten), false},
        {"a comment on each entry, as zip -c writes them",
         ZipBuilder().AddCommented("a.txt", "abc", "a file").AddCommented(".quorvelinfo", manifest, "its manifest").Bytes(),
         false},
        {"the manifest not last", ZipBuilder().Add(".quorvelinfo", manifest).Add("a.txt", "abc").Bytes(), true},
        {"a local header that disagrees with the directory", WithOtherCrc(asWritten, ".quorvelinfo", true), true},
        {"bytes between the manifest's data and the directory", WithBytesBeforeTheDirectory(asWritten, "padding"),
         true},
        {"the name of a manifest deeper inside last",
         ZipBuilder().Add("a.txt", "abc").Add("restored/.quorvelinfo", manifest).Bytes(), true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const wxString archive = Write(each.bytes);
        wxXmlDocument header;
        const ManifestHeaderRead read = ReadManifestHeader(archive, header);
        EXPECT_TRUE(read.read);
        EXPECT_EQ(read.wholeDirectory, each.wholeDirectory);
        const BackupHeader recorded = BackupEngine::ReadBackupHeader(archive);
        EXPECT_EQ(recorded.type, "Incremental");
        EXPECT_EQ(recorded.parent, "/backups/parent.zip");
        EXPECT_EQ(Text(recorded.created), "2021-03-04T05:06:07");
    }
}

// A header that cannot be read whole is no header: the lookups give their
// empty results, and the document asked for is left as it was.
TEST_F(ManifestHeaderTest, AHeaderThatCannotBeReadWholeIsNoHeader)
{
    const std::string manifest = kHeader + kRecord + kEnd;
    const Deflated deflated = DeflateRepeated(manifest, kRecord, 0, "");
    std::string spoiled = deflated.bytes;
    spoiled[spoiled.size() / 3] = static_cast<char>(spoiled[spoiled.size() / 3] ^ 0xff);
    spoiled[spoiled.size() / 3 + 1] = static_cast<char>(spoiled[spoiled.size() / 3 + 1] ^ 0xff);
    const std::string longTitle(DataFileLimits::kManifestHeader, 'x');
    const auto zipOf = [](const std::string& text) { return ZipBuilder().Add(".quorvelinfo", text).Bytes(); };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another CRC-32 in both headers, the document well-formed",
         WithOtherCrc(WithOtherCrc(zipOf(manifest), ".quorvelinfo", true), ".quorvelinfo", false)},
        {"the manifest ends inside its header", zipOf(kHeader.substr(0, kHeader.size() / 2))},
        {"the header's compressed data damaged",
         ZipBuilder().AddDeflated(".quorvelinfo", spoiled, deflated.crc, static_cast<uint32_t>(deflated.size)).Bytes()},
        {"a header longer than any the program writes",
         zipOf("<BackupInfo><JobName Title=\"" + longTitle + "\"/>" + kRecord + kEnd)},
        {"no document", zipOf("this is no document")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const wxString archive = Write(each.bytes);
        wxXmlDocument header;
        EXPECT_FALSE(ReadManifestHeader(archive, header).read);
        EXPECT_EQ(header.GetRoot(), nullptr);
        const BackupHeader recorded = BackupEngine::ReadBackupHeader(archive);
        EXPECT_EQ(recorded.type, "");
        EXPECT_EQ(recorded.parent, "");
        EXPECT_FALSE(recorded.created.IsValid());
    }
}

// A pipe in an archive's place (listed in the catalogue, say): each opening
// waits for a writer. A header read opens it once, whether it finds the
// manifest from the directory's end or not: the pipe's other end is opened
// for its first opening alone; one more is let go only after the wait
// limit, and fails the test.
TEST_F(ManifestHeaderTest, AnArchiveIsOpenedOnceWhereverItsManifestIsLookedFor)
{
    const wxString pipe = PathOf("pipe.zip");
    ASSERT_EQ(::mkfifo(pipe.fn_str(), 0600), 0);
    // Opens the other end once a reader waits there, without waiting
    // itself: true when it did.
    const auto letReaderGo = [&pipe] {
        const int fd = ::open(pipe.fn_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    };
    std::atomic<bool> returned{false};
    bool letGoAgain = false;
    std::thread writer([&] {
        while (!returned && !letReaderGo())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto deadline = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
        while (!returned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!returned) {
            letGoAgain = letReaderGo() || letGoAgain;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    wxXmlDocument header;
    const ManifestHeaderRead read = ReadManifestHeader(pipe, header);
    returned = true;
    writer.join();
    EXPECT_FALSE(read.read);
    EXPECT_FALSE(letGoAgain) << "the pipe was opened again";
}
