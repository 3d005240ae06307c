// Block patches across their writer and their reader: the change detector
// writes the patch of a modified file, the applier turns a copy of the old
// version into the new one, and both agree on every kind of patch.

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "core/Manager.h"
#include "engine/ComparisonEngine.h"
#include "engine/PatchApplier.h"
#include "engine/PatchInfo.h"
#include "jobs/Job.h"
#include "platform/FileStamps.h"
#include "support/EngineFixture.h"

namespace {

using quorvel::test::ReadBytes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

// From the expected patch file below, a block is 196608 bytes. For example, 300000 - 196608 gives
// the 103392-byte last block.
constexpr size_t kBlock = kPatchBlockSize;

// Makes deterministic pseudo-random bytes from a linear congruential sequence. Each byte is taken
// from the state shifted right by 23 bits, so the same size and seed always give the same content.
std::string Pattern(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// Flips some bits of the byte at `at`, so the result is certain to differ from the original at
// that position only.
std::string Changed(std::string bytes, size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5a);
    return bytes;
}

// Each test gets a job that compares byte by byte, plus two folders: `reference` holds the old
// version and `work` receives the patch files the engine writes.
class BlockPatchTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        job = MakeJob("Patches");
        job.SetComparisonMode(ComparisonByteByByte);
        reference = PathOf("reference/");
        work = PathOf("work/");
        wxFileName::Mkdir(reference, 0700, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL);
    }

    // Runs the detection over one file "dir/f.bin" and returns its patch
    // records (none loaded when no patch was written).
    PatchInfo Detect(const std::string& before, const std::string& after)
    {
        // The old version goes under the reference folder and the new one at the same relative
        // path in the job's source, so the engine pairs them as one modified file.
        WriteBytes(reference + "dir/f.bin", before);
        WriteBytes(job.GetSource() + "dir/f.bin", after);
        // Backup information is generated before change detection, in the same order the other
        // tests use. The patch files land in `work` because it is set as the temporary folder.
        ComparisonEngine engine(reference, job.GetSource(), 1, &job);
        engine.SetTempFolder(work);
        engine.GenerateBackupInfo();
        engine.DetectFileChanges();
        PatchInfo info;
        info.Load(InfoPath());
        return info;
    }

    // The one patch information file written; empty when there is none.
    wxString InfoPath() const
    {
        wxArrayString found;
        if (wxDirExists(work + ".patchdata"))
            wxDir::GetAllFiles(work + ".patchdata", &found, "*.qvpinf", wxDIR_FILES | wxDIR_HIDDEN);
        // A path comes back only when exactly one .qvpinf file exists. With none, or with several
        // left over from earlier runs, the result is empty.
        return found.size() == 1 ? found[0] : wxString();
    }

    // Applies the written patch to a copy of `before`; returns the result.
    std::string ApplyTo(const std::string& before, bool* applied = nullptr)
    {
        // The copy of the old version sits outside `work`, so applying the patch cannot touch the
        // patch's own files.
        const wxString target = PathOf("target/f.bin");
        WriteBytes(target, before);
        const bool ok = PatchApplier(target, InfoPath(), work).Apply();
        if (applied)
            *applied = ok;
        return ReadBytes(target);
    }

    Job job;
    wxString reference;
    wxString work;
};

// Each row gives the patch a change should produce: its kind, how many block records it holds, and
// the length of its data file.
struct PatchRow {
    const char* what;
    std::string before;
    std::string after;
    PatchKind kind;
    size_t blocks;     // PatchData records
    int64_t dataSize;  // bytes of the data file; -1 for none
};

}  // namespace

// The rows cover one kind of change each: blocks changed in place, shrinking, growth with
// unchanged old bytes, and growth with changed bytes. The growth cases include added runs of zero
// bytes.
TEST_F(BlockPatchTest, EveryKindOfChangeRoundTripsThroughItsPatch)
{
    const std::string big = Pattern(300000, 7);
    const std::string twoBlocks = Pattern(2 * kBlock, 8);
    const std::string thousand = Pattern(1000, 9);
    // The first byte is changed, then a whole block of zeros is added. The row expects two block
    // records, so an added last block of zeros is still written.
    std::string grownByZeros = Changed(Pattern(kBlock, 10), 0) + std::string(kBlock, '\0');
    const std::string straddling = Pattern(kBlock + 100, 11);
    // As an example of how the rows are derived, "both blocks" changes byte 3 of each 196608-byte
    // block. That gives two records and 2 × 196608 bytes of data. In "grown by zero blocks after a
    // changed one", only the changed first block and the 7-byte last block are expected, so the
    // all-zero middle block is left out.
    const std::vector<PatchRow> rows = {
        {"last byte of 300,000", big, Changed(big, 299999), PatchKind::Constant, 1, 300000 - kBlock},
        {"last byte of block 1", twoBlocks, Changed(twoBlocks, kBlock - 1), PatchKind::Constant, 1, kBlock},
        {"first byte of block 2", twoBlocks, Changed(twoBlocks, kBlock), PatchKind::Constant, 1, kBlock},
        {"both blocks", twoBlocks, Changed(Changed(twoBlocks, 3), kBlock + 3), PatchKind::Constant, 2, 2 * kBlock},
        {"cut to a prefix", big, big.substr(0, 1234), PatchKind::ReductionEqual, 0, -1},
        {"emptied", big, "", PatchKind::ReductionEqual, 0, -1},
        {"shrunk to a block and changed", twoBlocks, Changed(twoBlocks.substr(0, kBlock), 5),
         PatchKind::ReductionNotEqual, 1, kBlock},
        {"empty file filled", "", thousand, PatchKind::IncreaseEqual, 0, 1000},
        {"grown under a block", big, big + "tail", PatchKind::IncreaseEqual, 0, 4},
        {"grown by over two blocks", thousand, thousand + Pattern(2 * kBlock + 5, 12), PatchKind::IncreaseEqual, 0,
         2 * kBlock + 5},
        {"1,000 to 1,100, first byte changed", thousand, Changed(thousand, 0) + Pattern(100, 13),
         PatchKind::IncreaseNotEqual, 1, 1100},
        {"grown by a block of zero bytes", Pattern(kBlock, 10), grownByZeros, PatchKind::IncreaseNotEqual, 2,
         2 * kBlock},
        {"straddling block of zero bytes", Changed(Pattern(kBlock + 50, 11), 0),
         Pattern(kBlock + 50, 11) + std::string(50, '\0'), PatchKind::IncreaseNotEqual, 2, kBlock + 100},
        {"grown by zero blocks after a changed one", Pattern(kBlock, 14),
         Changed(Pattern(kBlock, 14), 1) + std::string(2 * kBlock + 7, '\0'), PatchKind::IncreaseNotEqual, 2,
         kBlock + 7},
        {"straddling block with new bytes", Changed(straddling.substr(0, kBlock + 50), 0), straddling,
         PatchKind::IncreaseNotEqual, 2, kBlock + 100},
    };
    for (const PatchRow& row : rows) {
        SCOPED_TRACE(row.what);
        // The work folder is emptied before each row. Otherwise an earlier row's .qvpinf file
        // would remain, InfoPath would find two files, and it would return nothing.
        RemoveTree(std::string(work.utf8_string()));
        wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL);
        const PatchInfo info = Detect(row.before, row.after);
        ASSERT_TRUE(info.kind.has_value());
        EXPECT_EQ(*info.kind, row.kind);
        EXPECT_EQ(info.blocks.size(), row.blocks);
        for (const PatchBlock& block : info.blocks) {
            // Every block record must start on a block boundary and be at most one block long,
            // whatever the kind.
            EXPECT_EQ(block.pos % kBlock, 0u);
            EXPECT_LE(block.size, kBlock);
        }
        // The final size is only checked for kinds that change the length. Constant patches are
        // not expected to carry one.
        if (row.kind != PatchKind::Constant) {
            EXPECT_EQ(info.finalSize.value_or(0), row.after.size());
        }
        // Growth with changed bytes must end with a block that reaches the new length. Otherwise
        // the added bytes would never be written.
        if (row.kind == PatchKind::IncreaseNotEqual && !info.blocks.empty()) {
            EXPECT_EQ(info.blocks.back().pos + info.blocks.back().size, row.after.size()) << "the new end is covered";
        }
        // The patch's files are named by the engine, not after the file.
        EXPECT_TRUE(wxRegEx("/\\.patchdata/[0-9]+\\.qvpinf$").Matches(InfoPath())) << InfoPath();
        if (row.dataSize < 0) {
            EXPECT_FALSE(info.dataFile.has_value());
        } else {
            ASSERT_TRUE(info.dataFile.has_value());
            EXPECT_EQ(static_cast<int64_t>(ReadBytes(work + *info.dataFile).size()), row.dataSize);
            // Data file names are digits followed by lowercase letters: eighteen letters for a
            // tail added by IncreaseEqual, and ten letters for every other kind.
            const char* letters = row.kind == PatchKind::IncreaseEqual ? "{18}" : "{10}";
            EXPECT_TRUE(wxRegEx(wxString("^\\.patchdata/[0-9]+[a-z]") + letters + "$").Matches(*info.dataFile))
                << *info.dataFile;
        }
        // The check is that applying the patch to the old bytes gives exactly the new bytes and
        // reports success.
        bool applied = false;
        EXPECT_EQ(ApplyTo(row.before, &applied), row.after);
        EXPECT_TRUE(applied);
    }
}

TEST_F(BlockPatchTest, ThePatchFileHasItsExactForm)
{
    const std::string big = Pattern(300000, 7);
    // Changing byte 299999 touches only the second block, which starts at 196608 and runs 300000 -
    // 196608 = 103392 bytes to the end of the file.
    const PatchInfo info = Detect(big, Changed(big, 299999));
    ASSERT_TRUE(info.dataFile.has_value());
    // The expected text is the exact file content, so the declaration, the two-space indentation,
    // the element order and the trailing newline all count.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<PatchInfo>\n"
                                 "  <PatchData pos=\"196608\" size=\"103392\"/>\n"
                                 "  <BinaryPatchData option=\"" +
                                 info.dataFile->utf8_string() +
                                 "\"/>\n"
                                 "  <PatchType option=\"Constant\"/>\n"
                                 "</PatchInfo>\n";
    EXPECT_EQ(ReadBytes(InfoPath()), expected);
}

TEST_F(BlockPatchTest, ApplyingAPatchTwiceChangesNothingMore)
{
    const std::string thousand = Pattern(1000, 3);
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {thousand, Changed(thousand, 500)},
        {thousand, thousand.substr(0, 10)},
        {thousand, thousand + "more"},
        {thousand, Changed(thousand, 0) + "more"},
    };
    // The four pairs cover an in-place change, a cut, a tail added, and a tail added with a
    // changed first byte. After both applications the file must still equal the new version.
    for (const auto& pair : pairs) {
        RemoveTree(std::string(work.utf8_string()));
        wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL);
        Detect(pair.first, pair.second);
        const wxString target = PathOf("twice/f.bin");
        WriteBytes(target, pair.first);
        EXPECT_TRUE(PatchApplier(target, InfoPath(), work).Apply());
        EXPECT_TRUE(PatchApplier(target, InfoPath(), work).Apply());
        EXPECT_EQ(ReadBytes(target), pair.second);
    }
}

// Patch records that do not describe a sound patch are refused before the
// target is touched, and nothing outside the extraction folder is read.
TEST_F(BlockPatchTest, UnsoundPatchRecordsLeaveTheTargetAlone)
{
    const std::string original = Pattern(1000, 4);
    // The data file is kBlock + 10 bytes long, which is enough for most rows. Any rejection
    // therefore comes from the records and not from missing data.
    WriteBytes(work + ".patchdata/data", std::string(kBlock + 10, 'x'));
    // A file outside the work folder is used by the rows that point the data path at it with "../"
    // or an absolute path.
    WriteBytes(PathOf("secret"), std::string(1000, 's'));
    struct Row {
        const char* what;
        std::string records;
    };
    // Rows whose numbers are out of range include a position far past the file, a negative size, a
    // block one byte over the block size, and a final size past the last block. Each is expected
    // to be refused.
    const std::vector<Row> rows = {
        {"block over the block size", R"(<PatchData pos="0" size="196609"/><BinaryPatchData option=".patchdata/data"/><PatchType option="IncreaseNotEqual"/><FinalFileSize option="300000"/>)"},
        {"block off a boundary", R"(<PatchData pos="10" size="5"/><BinaryPatchData option=".patchdata/data"/><PatchType option="Constant"/>)"},
        {"block past the end", R"(<PatchData pos="196608" size="5"/><BinaryPatchData option=".patchdata/data"/><PatchType option="Constant"/>)"},
        {"huge position", R"(<PatchData pos="2147483647" size="1"/><BinaryPatchData option=".patchdata/data"/><PatchType option="IncreaseNotEqual"/><FinalFileSize option="1000"/>)"},
        {"negative size", R"(<PatchData pos="0" size="-5"/><BinaryPatchData option=".patchdata/data"/><PatchType option="Constant"/>)"},
        {"tail shorter than the file", R"(<PatchType option="IncreaseEqual"/><FinalFileSize option="10"/><BinaryPatchData option=".patchdata/data"/>)"},
        {"data outside the folder", R"(<PatchData pos="0" size="1000"/><BinaryPatchData option="../secret"/><PatchType option="Constant"/>)"},
        {"absolute data path", "<PatchData pos=\"0\" size=\"1000\"/><BinaryPatchData option=\"" +
                                   PathOf("secret").utf8_string() + "\"/><PatchType option=\"Constant\"/>"},
        {"data file too short", R"(<PatchType option="IncreaseEqual"/><FinalFileSize option="900000"/><BinaryPatchData option=".patchdata/data"/>)"},
        {"no final size", R"(<PatchType option="ReductionEqual"/>)"},
        {"growth called a reduction", R"(<PatchType option="ReductionEqual"/><FinalFileSize option="5000"/>)"},
        {"unknown kind only", R"(<PatchType option="Sideways"/>)"},
        {"final size past the last block", R"(<PatchData pos="0" size="1000"/><BinaryPatchData option=".patchdata/data"/><PatchType option="IncreaseNotEqual"/><FinalFileSize option="5000000"/>)"},
        {"growth without blocks", R"(<BinaryPatchData option=".patchdata/data"/><PatchType option="IncreaseNotEqual"/><FinalFileSize option="5000"/>)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const wxString info = work + "bad.qvpinf";
        wxRemoveFile(info);
        WriteBytes(info, "<?xml version=\"1.0\"?><PatchInfo>" + row.records + "</PatchInfo>");
        const wxString target = PathOf("target/f.bin");
        WriteBytes(target, original);
        // Apply must return false, and the target must still hold its original bytes, so refusal
        // happens before any write.
        EXPECT_FALSE(PatchApplier(target, info, work).Apply());
        EXPECT_EQ(ReadBytes(target), original);
    }
}

TEST_F(BlockPatchTest, TheFirstKnownKindIsApplied)
{
    const std::string original = Pattern(300000, 5);
    WriteBytes(work + "d", std::string(103392, 'n'));
    // The first PatchType names a kind the applier does not know. The later Constant one is the
    // one expected to be used, with data file "d" relative to `work`.
    WriteBytes(work + "p.qvpinf", R"(<?xml version="1.0"?><PatchInfo><PatchType option="Other"/><PatchData pos="196608" size="103392"/><BinaryPatchData option="d"/><PatchType option="Constant"/></PatchInfo>)");
    const wxString target = PathOf("t");
    WriteBytes(target, original);
    EXPECT_TRUE(PatchApplier(target, work + "p.qvpinf", work).Apply());
    // The first 196608 bytes are kept, and the second block is replaced by the 103392 'n' bytes
    // from the data file.
    EXPECT_EQ(ReadBytes(target), original.substr(0, kBlock) + std::string(103392, 'n'));
}

TEST_F(BlockPatchTest, ATargetReachedThroughALinkIsNotWritten)
{
    const std::string big = Pattern(1000, 6);
    Detect(big, Changed(big, 10));
    WriteBytes(PathOf("outside"), big);
    const wxString link = PathOf("link");
    // The patch target is a symbolic link to a file outside. The applier must refuse it and leave
    // the linked file's bytes unchanged.
    ASSERT_EQ(::symlink(PathOf("outside").fn_str(), link.fn_str()), 0);
    EXPECT_FALSE(PatchApplier(link, InfoPath(), work).Apply());
    EXPECT_EQ(ReadBytes(PathOf("outside")), big);
}

// A source that cannot be read (here a named pipe in the file's place) is
// never taken for an empty or huge file.
TEST_F(BlockPatchTest, AnUnreadableSourceYieldsNoPatch)
{
    const std::string big = Pattern(1000, 6);
    WriteBytes(reference + "dir/f.bin", big);
    wxFileName::Mkdir(job.GetSource() + "dir", 0700, wxPATH_MKDIR_FULL);
    // A named pipe stands at the path of the new version, so opening it for reading would not
    // return file content.
    ASSERT_EQ(::mkfifo(wxString(job.GetSource() + "dir/f.bin").fn_str(), 0600), 0);
    ComparisonEngine engine(reference, job.GetSource(), 1, &job);
    engine.SetTempFolder(work);
    engine.GenerateBackupInfo();
    uint32_t crc = 0;
    // GeneratePatch is called directly so that its outcome can be checked. It must report the file
    // as unreadable.
    EXPECT_EQ(engine.GeneratePatch(reference + "dir/f.bin", job.GetSource() + "dir/f.bin", crc),
              ComparisonEngine::Outcome::Unreadable);
    wxArrayString left;
    // Nothing may be left in the patch folder: neither files nor subfolders.
    wxDir::GetAllFiles(work + ".patchdata", &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    EXPECT_TRUE(left.empty());
}

// The work files that stand for source files (the patch information of a
// modified file, the copy of an added one) carry the source file's
// permission bits and modification time, for the archive to record.
TEST_F(BlockPatchTest, WorkFilesCarryTheStampsOfTheirSourceFiles)
{
    const wxString modified = job.GetSource() + "dir/f.bin";
    const wxString added = job.GetSource() + "new/added.txt";
    WriteBytes(reference + "dir/f.bin", "old");
    WriteBytes(modified, "new content");
    WriteBytes(added, "added");
    // The two stamps use different permission bits and different modification times, so each work
    // file must match its own source file.
    const platform::FileStamp modifiedStamp{S_IFREG | 0640, 1000000000};
    const platform::FileStamp addedStamp{S_IFREG | 0604, 1100000000};
    ASSERT_TRUE(platform::ApplyStamp(modified, modifiedStamp));
    ASSERT_TRUE(platform::ApplyStamp(added, addedStamp));

    ComparisonEngine engine(reference, job.GetSource(), 1, &job);
    engine.SetTempFolder(work);
    engine.GenerateBackupInfo();
    engine.DetectFileChanges();

    // The patch information file stands for the modified file, and the copy under .newfiles stands
    // for the added one.
    const std::vector<std::pair<wxString, platform::FileStamp>> expected = {
        {InfoPath(), modifiedStamp},
        {work + ".newfiles/new/added.txt", addedStamp},
    };
    for (const auto& file : expected) {
        SCOPED_TRACE(file.first.utf8_string());
        platform::FileStamp stamp;
        ASSERT_TRUE(platform::StampOf(file.first, stamp));
        // Only the permission bits are compared, masked with 07777, so the file-type bits in the
        // stamp's mode do not matter.
        EXPECT_EQ(stamp.mode & 07777, file.second.mode & 07777);
        EXPECT_EQ(stamp.modified, file.second.modified);
    }
}
