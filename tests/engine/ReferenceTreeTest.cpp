// The reference of a differential or incremental backup read in place from
// its chain of archives must be the very state that a restore of the chain
// rebuilds on disk: the same files and folders, in the same walk order, with
// the same bytes; and a chain that a rebuild would refuse is not read in
// place at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/BackupChain.h"
#include "engine/Checksums.h"
#include "engine/PatchInfo.h"
#include "engine/ReferenceTree.h"
#include "support/StampedTree.h"
#include "support/ZipBuilder.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

// File sizes and flipped offsets below are counted in patch blocks, so each edit lands in a chosen
// block; for example 12 * kBlock + 5 ends in a 5-byte partial block.
const size_t kBlock = kPatchBlockSize;

class ReferenceTreeTest : public ChangesFixture {
protected:
    // The state the archive's chain holds, read in place; null when it is
    // not read in place.
    std::unique_ptr<ReferenceTree> InPlace(const Job& job, const wxString& archive)
    {
        std::vector<wxString> chain;
        if (!ArchivesOfChain(job, archive, chain))
            return nullptr;
        // Each call gets a fresh numbered folder (scratch-1/, scratch-2/, …), so trees built in
        // one test never share scratch files.
        const wxString scratch = PathOf(wxString::Format("scratch-%d/", ++scratches));
        wxFileName::Mkdir(scratch, 0700, wxPATH_MKDIR_FULL);
        // A null result from OfChain is passed on unchanged and is what the tests read as "not
        // read in place".
        return ReferenceTree::OfChain(chain, scratch, 3, nullptr);
    }

    // Gets a file's bytes twice, once materialised to disk and once streamed through Read, and
    // requires both to agree whenever streaming succeeds; the callback returns true on each chunk
    // to keep the stream going.
    static std::string BytesOf(ReferenceTree& tree, size_t file)
    {
        const wxString path = tree.Materialise(file);
        EXPECT_FALSE(path.empty()) << tree.Relative(file);
        std::string bytes = ReadBytes(path);
        std::string streamed;
        if (tree.Read(file, [&](const char* data, size_t size) {
                streamed.append(data, size);
                return true;
            })) {
            EXPECT_EQ(streamed, bytes) << tree.Relative(file);
        }
        // The materialised copy is released before the next file is read.
        tree.Release(file, path);
        return bytes;
    }

    // Turns a PathList into a plain vector so gtest can compare two listings and print them on
    // failure.
    static std::vector<std::string> Listed(const PathList& names)
    {
        std::vector<std::string> listed;
        for (size_t i = 0; i < names.size(); ++i)
            listed.emplace_back(names[i]);
        return listed;
    }

    // Compares the archive's state read in place with its restore on disk.
    void ExpectSameAsRestored(const Job& job, int type, const wxString& archive)
    {
        std::unique_ptr<ReferenceTree> inPlace = InPlace(job, archive);
        ASSERT_TRUE(inPlace) << "the chain of " << archive << " is read in place";
        const wxString restored = Restore(job, type, archive);
        // The restore is read back through OfFolder, so both sides are compared through the same
        // ReferenceTree interface.
        std::unique_ptr<ReferenceTree> onDisk = ReferenceTree::OfFolder(restored, job);

        // These are assertions and not expectations, because the loops below pair entries by index
        // and are meaningless once the listings differ.
        ASSERT_EQ(Listed(inPlace->Folders()), Listed(onDisk->Folders()));
        for (size_t i = 0; i < onDisk->Folders().size(); ++i)
            ExpectSameFolderStamp(*inPlace, *onDisk, i);
        ASSERT_EQ(Listed(inPlace->FileNames()), Listed(onDisk->FileNames())) << "walk order";
        for (size_t i = 0; i < onDisk->FileCount(); ++i) {
            EXPECT_EQ(BytesOf(*inPlace, i), ReadBytes(onDisk->DiskPath(i))) << inPlace->Relative(i);
            ExpectSameStamp(*inPlace, *onDisk, i);
        }
    }

    // The mode (when one is recorded) and time a file has read in place are
    // those its restore gave it.
    static void ExpectSameStamp(const ReferenceTree& inPlace, const ReferenceTree& onDisk, size_t file)
    {
        ReferenceStamp read;
        ReferenceStamp restored;
        ASSERT_TRUE(inPlace.Stamp(file, read));
        ASSERT_TRUE(onDisk.Stamp(file, restored));
        // A zero mode means none was recorded, and then only the time is compared; masking with
        // 0777 keeps just the permission bits and drops the file-type bits.
        if (read.stamp.mode != 0) {
            EXPECT_EQ(read.stamp.mode & 0777, restored.stamp.mode & 0777) << inPlace.Relative(file);
        }
        EXPECT_EQ(read.stamp.modified, restored.stamp.modified) << inPlace.Relative(file);
    }

    // Every folder read in place has the mode and time its restore gave
    // it.
    static void ExpectSameFolderStamp(const ReferenceTree& inPlace, const ReferenceTree& onDisk, size_t folder)
    {
        const std::string name(onDisk.Folders()[folder]);
        ReferenceStamp read;
        ReferenceStamp restored;
        ASSERT_TRUE(inPlace.FolderStamp(folder, read)) << name;
        ASSERT_TRUE(onDisk.FolderStamp(folder, restored)) << name;
        // Unlike files, folders always have their mode compared.
        EXPECT_EQ(read.stamp.mode & 0777, restored.stamp.mode & 0777) << name;
        EXPECT_EQ(read.stamp.modified, restored.stamp.modified) << name;
    }

    int scratches = 0;
};

}  // namespace

TEST_F(ReferenceTreeTest, EveryStateOfAChainReadInPlaceIsItsRestore)
{
    Job job = ListedJob("InPlace", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::string big = Pattern(12 * kBlock + 5, 1);
    // Every case below is tested against the restore: a file and a folder that later swap kinds,
    // upper-case and accented names, and a user file named like the archive's manifest.
    const Tree initial = {
        {"keep.txt", "kept"},          {"big.bin", big},
        {"docs/a.txt", "a"},           {"docs/b.txt", "b"},
        {"gone/x.txt", "x"},           {"gone/sub/y.txt", "y"},
        {"flip", "file, then folder"}, {"flipdir/inner.txt", "folder, then file"},
        {"B.txt", "upper"},            {wxString::FromUTF8("a-z/\xc3\xa9.txt"), "accented"},
        {"sub/.quorvelinfo", "a user's file of that name"},
        // names whose order as whole paths is not the walk's
        {"a/deep/x.txt", "below a"},   {"a.b/y.txt", "below a.b"},
    };
    for (const auto& file : initial)
        WriteBytes(src + file.first, file.second);
    std::vector<std::pair<int, wxString>> chain;
    // Records each backup with its type so that every state of the chain, not only the last, can
    // be checked; the assertion ends only the lambda, not the test.
    const auto backUp = [&](int type) {
        chain.emplace_back(type, BackUp(job, type));
        ASSERT_FALSE(chain.back().second.empty());
    };
    backUp(BackupTypeFull);

    WriteBytes(src + "new/deep/n.txt", "new");
    wxRemoveFile(src + "docs/b.txt");
    std::string big1 = big;
    // The first incremental changes one byte in block 5 of big.bin, deletes docs/b.txt, adds a
    // nested file and adds a nested folder with nothing in it.
    big1[5 * kBlock + 2] ^= 0x21;
    WriteBytes(src + "big.bin", big1);
    wxFileName::Mkdir(src + "emptydir/inner", 0700, wxPATH_MKDIR_FULL);
    backUp(BackupTypeIncremental);

    // The second incremental removes a whole tree, turns flip from a file into a folder and
    // flipdir from a folder into a file.
    RemoveTree(std::string((src + "gone").utf8_string()));
    wxRemoveFile(src + "flip");
    WriteBytes(src + "flip/now.txt", "inside");
    RemoveTree(std::string((src + "flipdir").utf8_string()));
    WriteBytes(src + "flipdir", "a file now");
    // big.bin shrinks from 12 blocks plus 5 bytes to 8 whole blocks: the first 7 kept and 1 new.
    std::string big2 = big1.substr(0, 7 * kBlock) + Pattern(kBlock, 3);
    WriteBytes(src + "big.bin", big2);
    backUp(BackupTypeIncremental);

    // A differential on top of the incrementals, changing only one small file.
    WriteBytes(src + "docs/a.txt", "A changed");
    backUp(BackupTypeDifferential);

    for (const auto& backup : chain) {
        SCOPED_TRACE(backup.second.utf8_string());
        ExpectSameAsRestored(job, backup.first, backup.second);
    }
}

// A file read in place has the mode and time its restore gives it: from the
// full backup, an added file's copy, a patch record, or a record that
// changed only the mode or time.
TEST_F(ReferenceTreeTest, StampsOfAChainReadInPlaceAreThoseOfItsRestore)
{
    using quorvel::test::WriteStamped;
    Job job = ListedJob("Stamps", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::string big = Pattern(2 * kBlock + 3, 4);
    WriteStamped(src + "mode.txt", "mode", 0644, 1000000001);
    WriteStamped(src + "time.txt", "time", 0644, 1000000002);
    WriteStamped(src + "big.bin", big, 0640, 1000000003);
    std::vector<std::pair<int, wxString>> chain;
    const auto backUp = [&](int type) {
        chain.emplace_back(type, BackUp(job, type));
        ASSERT_FALSE(chain.back().second.empty());
    };
    backUp(BackupTypeFull);

    // mode.txt changes only its mode, and time.txt only its time with the same bytes, so each kind
    // of change is recorded apart from content.
    ASSERT_EQ(::chmod(wxString(src + "mode.txt").fn_str(), 0600), 0);
    WriteStamped(src + "time.txt", "time", 0644, 1100000002);
    WriteStamped(src + "added.txt", "added", 0604, 1100000004);
    std::string big1 = big;
    big1[kBlock + 1] ^= 0x10;
    // big.bin changes one byte in its second block together with its mode and time, so its stamp
    // comes from a patch record.
    WriteStamped(src + "big.bin", big1, 0600, 1100000003);
    backUp(BackupTypeDifferential);

    // The incremental changes big.bin's mode and nothing else, and stamps added.txt anew with the
    // same bytes.
    ASSERT_EQ(::chmod(wxString(src + "big.bin").fn_str(), 0644), 0);
    WriteStamped(src + "added.txt", "added", 0640, 1200000004);
    backUp(BackupTypeIncremental);

    for (const auto& backup : chain) {
        SCOPED_TRACE(backup.second.utf8_string());
        ExpectSameAsRestored(job, backup.first, backup.second);
    }
}

// What a rebuild on disk would refuse or fail on is left to it: the state is
// not read in place.
TEST_F(ReferenceTreeTest, AChainARebuildWouldRefuseIsNotReadInPlace)
{
    struct Case {
        const char* name;
        std::function<void(const Job& job, const wxString& full, const wxString& crafted)> make;
    };
    // Builds an incremental manifest for the job whose parent is the given full archive, carrying
    // the given records.
    const auto manifest = [](const Job& job, const wxString& parent, const std::string& records) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
               job.GetTitle().utf8_string() + "\"/>\n  <JobType Type=\"Incremental\"/>\n  <AssociatedParentBackup "
               "ParentBackup=\"" + parent.utf8_string() + "\"/>\n" + records + "</BackupInfo>\n";
    };
    const std::vector<Case> cases = {
        {"damaged entry",
         [](const Job&, const wxString& full, const wxString&) {
             std::string bytes = ReadBytes(full);
             // Finds a.txt's content in the full archive and flips bit 0x20 of its first byte,
             // turning "f" into "F", so the entry no longer holds what the archive says it holds.
             const size_t at = bytes.find("first");
             ASSERT_NE(at, std::string::npos);
             bytes[at] ^= 0x20;
             wxRemoveFile(full);
             WriteBytes(full, bytes);
         }},
        {"record outside",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // A deletion record whose path climbs out of the backed-up tree.
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(".quorvelinfo", manifest(job, full, "  <FileForDeletion file=\"../a.txt\"/>\n"))
                                     .Bytes());
         }},
        {"entry outside",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             WriteBytes(crafted,
                        quorvel::test::ZipBuilder().Add("../x", "x").Add(".quorvelinfo", manifest(job, full, "")).Bytes());
         }},
        {"entry holding a NUL",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // The entry name carries NUL bytes; read as a C string, it would end after
             // ".newfiles/..".
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(quorvel::test::LiteralBytes(".newfiles/..\0/..\0/x"), "x")
                                     .Add(".quorvelinfo", manifest(job, full, ""))
                                     .Bytes());
         }},
        {"file deletion of a folder",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // "data" is a folder in the full backup, but the record deletes it as a file.
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(".quorvelinfo", manifest(job, full, "  <FileForDeletion file=\"data\"/>\n"))
                                     .Bytes());
         }},
        {"addition without its copy",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // The addition names a source entry that the archive does not contain.
             WriteBytes(crafted,
                        quorvel::test::ZipBuilder()
                            .Add(".quorvelinfo",
                                 manifest(job, full,
                                          "  <FileForAddition source=\".newfiles/n\" destination=\"n\"/>\n"))
                            .Bytes());
         }},
        {"folder stamp without its entry",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(".quorvelinfo", manifest(job, full,
                                                                   "  <FolderToBeStamped folder=\"data\" "
                                                                   "source=\".newfiles/data\"/>\n"))
                                     .Bytes());
         }},
        {"stamp of a missing folder",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // The folder's entry is present, but no folder "gone" exists in the reference to
             // stamp.
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(".newfiles/gone/", "")
                                     .Add(".quorvelinfo", manifest(job, full,
                                                                   "  <FolderToBeStamped folder=\"gone\" "
                                                                   "source=\".newfiles/gone\"/>\n"))
                                     .Bytes());
         }},
        {"patch of a missing file",
         [&](const Job& job, const wxString& full, const wxString& crafted) {
             // Patches "m", which the full backup never held.
             WriteBytes(crafted, quorvel::test::ZipBuilder()
                                     .Add(".patchdata/m.qvpinf",
                                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatchInfo>\n"
                                          "  <PatchType option=\"ReductionEqual\"/>\n"
                                          "  <FinalFileSize option=\"0\"/>\n</PatchInfo>\n")
                                     .Add(".quorvelinfo", manifest(job, full,
                                                                   "  <FileToBePatched destination=\"m\" "
                                                                   "patchdata=\".patchdata/m.qvpinf\"/>\n"))
                                     .Bytes());
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own job and backup folder, so no crafted archive leaks into the next
        // case.
        Job job = ListedJob(wxString::Format("Refused%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "first");
        WriteBytes(job.GetSource() + "data/b.bin", Pattern(3000, 1));
        const wxString full = BackUp(job, BackupTypeFull);
        ASSERT_FALSE(full.empty());
        // The untouched full backup is read in place first, so the later refusal can only come
        // from the case's change.
        ASSERT_TRUE(InPlace(job, full)) << "the sound backup is read in place";
        const wxString crafted = job.GetBackupFolder() + "_i" + job.GetTitle() + "_2030-01-01-10-00-00.zip";
        c.make(job, full, crafted);
        // The damaged-entry case writes no crafted archive, so it checks the damaged full backup
        // itself.
        EXPECT_FALSE(InPlace(job, wxFileExists(crafted) ? crafted : full));
    }
}

// Long names and names that look like other names' patch files are read in
// place through the records that name their patches.
TEST_F(ReferenceTreeTest, LongAndPatchLikeNamesAreReadInPlace)
{
    Job job = ListedJob("Names", ComparisonByteByByte);
    const wxString src = job.GetSource();
    // The long names leave little room for a patch name built from the file's own name; the other
    // names match the patch entry that "a" or "b" would get if patches were named after their
    // files.
    const std::vector<wxString> names = {wxString('l', 246), "deep/" + wxString('m', 255), "a", "a.qvpinf/b", "b",
                                         "b.qvpinf/b.qvpinf"};
    for (const wxString& name : names)
        WriteBytes(src + name, Pattern(kBlock + 9, 2));
    std::vector<std::pair<int, wxString>> chain;
    chain.emplace_back(BackupTypeFull, BackUp(job, BackupTypeFull));
    // Both rounds change every file's size and bytes, so each incremental holds a patch for every
    // name.
    for (int round = 0; round < 2; ++round) {
        for (const wxString& name : names)
            WriteBytes(src + name, Pattern(kBlock + 9 + round, 10 + round));
        chain.emplace_back(BackupTypeIncremental, BackUp(job, BackupTypeIncremental));
    }
    for (const auto& backup : chain) {
        SCOPED_TRACE(backup.second.utf8_string());
        ASSERT_FALSE(backup.second.empty());
        ExpectSameAsRestored(job, backup.first, backup.second);
    }
}

// A backup written when the patch files were named after the files they
// patch is still read, in place and by a restore.
TEST_F(ReferenceTreeTest, PatchesNamedAfterTheirFilesAreStillRead)
{
    Job job = ListedJob("Earlier", ComparisonCrc32Checksum);
    // The patch below rewrites only the second block, which is 50 bytes long.
    const std::string before = Pattern(kBlock + 50, 6);
    WriteBytes(job.GetSource() + "docs/report.doc", before);
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    std::string after = before;
    after[kBlock + 7] ^= 0x11;
    // The tail from kBlock on, 50 bytes, matching the record's size="50" and stored as the patch
    // entry's content.
    const std::string block = after.substr(kBlock);
    // The CRC-32 of the whole changed file, recorded as the file's checksum in the manifest.
    uint32_t crc = 0;
    Crc32Update(crc, reinterpret_cast<const uint8_t*>(after.data()), static_cast<uint32_t>(after.size()));
    const wxString earlier = job.GetBackupFolder() + "_iEarlier_2030-01-01-10-00-00.zip";
    // A hand-built incremental whose patch entries are named after docs/report.doc, the file they
    // patch.
    WriteBytes(earlier,
               quorvel::test::ZipBuilder()
                   .Add(".patchdata/docs/report.doc.qvpinf",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatchInfo>\n"
                        "  <PatchData pos=\"196608\" size=\"50\"/>\n"
                        "  <BinaryPatchData option=\".patchdata/docs/report.docabcdefghij\"/>\n"
                        "  <PatchType option=\"Constant\"/>\n</PatchInfo>\n")
                   .Add(".patchdata/docs/report.docabcdefghij", block)
                   .Add(".quorvelinfo",
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"Earlier\"/>\n"
                        "  <JobType Type=\"Incremental\"/>\n  <AssociatedParentBackup ParentBackup=\"" +
                            full.utf8_string() + "\"/>\n  <File name=\"docs/report.doc\" checksum=\"" +
                            Crc32ToHex(crc) +
                            "\"/>\n  <FileToBePatched destination=\"docs/report.doc\" "
                            "patchdata=\".patchdata/docs/report.doc.qvpinf\"/>\n</BackupInfo>\n")
                   .Bytes());
    ExpectSameAsRestored(job, BackupTypeIncremental, earlier);
    // Restoring the hand-built archive gives the changed bytes, so the patch was actually applied,
    // not just matched on both sides.
    ExpectSameTree(Restored(Restore(job, BackupTypeIncremental, earlier)), Tree{{"docs/report.doc", after}});
    // Reading the archive in place and restoring it leave the job without a failed status.
    EXPECT_NE(StatusOf(job), JobStatusFailed);
}
