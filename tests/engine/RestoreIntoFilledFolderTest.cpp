// Restores into a folder that already holds files: an earlier restore of the
// same backup, the user's own files, names that are a folder on one side
// and a file on the other, and a disk that fills up. The folder ends with
// exactly the restored backup's files written into it and nothing else
// touched; what cannot be written is named with the system's reason, and
// an archive is blamed only when reading it failed.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <regex>
#include <string>
#include <vector>

#include <sys/mount.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "engine/PatchInfo.h"

#include "support/MountNamespace.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

const size_t kBlock = kPatchBlockSize;

class RestoreIntoFilledFolderTest : public ChangesFixture {
protected:
    // A full backup of a tree, then changes (a file that becomes a folder,
    // a deletion, a patch, an addition) and a backup of `type`. Returns the
    // full backup and the changes backup; `point` is the tree the latter
    // restores.
    std::vector<wxString> MakeChain(const Job& job, int type, Tree& point)
    {
        const wxString src = job.GetSource();
        const std::string big = Pattern(8 * kBlock + 100, 7);
        WriteBytes(src + "keep.txt", "kept");
        WriteBytes(src + "b.txt", "b of the backup");
        WriteBytes(src + "x", "x was a file");
        WriteBytes(src + "c.bin", big);
        const wxString full = BackUp(job, BackupTypeFull);
        wxRemoveFile(src + "x");
        WriteBytes(src + "x/inner.txt", "x is a folder now");
        wxRemoveFile(src + "b.txt");
        std::string changed = big;
        changed[3 * kBlock + 5] ^= 0x55;
        WriteBytes(src + "c.bin", changed);
        WriteBytes(src + "d.txt", "added");
        const wxString step = BackUp(job, type);
        point = {{"keep.txt", "kept"}, {"x/inner.txt", "x is a folder now"}, {"c.bin", changed}, {"d.txt", "added"}};
        EXPECT_FALSE(full.empty());
        EXPECT_FALSE(step.empty());
        return {full, step};
    }

    static Tree WithoutManifest(Tree tree)
    {
        tree.erase(".quorvelinfo");
        return tree;
    }

    static const char* KindOf(int type)
    {
        return type == BackupTypeFull ? "Full" : type == BackupTypeDifferential ? "Differential" : "Incremental";
    }
};

// The counts of a failed restore's last line: restored, not written,
// damaged, missing, not backed up.
std::vector<int> CountsOf(const wxString& summary)
{
    static const std::regex kCounts(
        "(\\d+) file\\(s\\) restored, (\\d+) not written, (\\d+) damaged, (\\d+) missing, (\\d+) not backed up\\.$");
    std::smatch match;
    const std::string text = summary.utf8_string();
    if (!std::regex_search(text, match, kCounts))
        return {};
    std::vector<int> counts;
    for (size_t i = 1; i < match.size(); ++i)
        counts.push_back(std::stoi(match[i]));
    return counts;
}

}  // namespace

// The same backup restored twice into one folder, where a name was a file
// in the full backup and is a folder at the restored point: both restores
// complete and the folder holds exactly the point.
TEST_F(RestoreIntoFilledFolderTest, ABackupRestoredTwiceIntoOneFolderGivesItsPointBothTimes)
{
    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        SCOPED_TRACE(KindOf(type));
        Job job = ListedJob(wxString("Twice") + KindOf(type), ComparisonCrc32Checksum);
        Tree point;
        const std::vector<wxString> chain = MakeChain(job, type, point);
        const wxString folder = PathOf(wxString("twice-") + KindOf(type));
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            const wxString restored = Restore(job, type, chain[1], folder);
            ExpectSameTree(WithoutManifest(TreeOf(restored)), point);
            EXPECT_TRUE(LogHas(job, wxString::Format("Restore from %s backup completed successfully.",
                                                     wxString(KindOf(type)).Lower())));
            EXPECT_NE(StatusOf(job), JobStatusFailed);
        }
    }
}

// Files of the folder that the point does not hold stay as they were, even
// one under the name of a file that an earlier backup of the chain held; a
// folder where the point has a file, and a file where it has a folder, are
// left alone and named; the rest is restored and the restore fails.
TEST_F(RestoreIntoFilledFolderTest, TheUsersFilesStayAndNamesOfAnotherKindAreNamedAndLeftAlone)
{
    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        SCOPED_TRACE(KindOf(type));
        Job job = ListedJob(wxString("Users") + KindOf(type), ComparisonCrc32Checksum);
        Tree point;
        const std::vector<wxString> chain = MakeChain(job, type, point);
        const wxString folder = PathOf(wxString("users-") + KindOf(type));
        const wxString target = folder + "/" + job.GetTitle() + "/";
        WriteBytes(target + "b.txt", "the user's own b");
        WriteBytes(target + "other.txt", "the user's other file");
        WriteBytes(target + "d.txt/mine.txt", "a folder where the backup has a file");
        WriteBytes(target + "x", "a file where the backup has a folder");

        Restore(job, type, chain[1], folder);
        const Tree expected = {{"b.txt", "the user's own b"},
                               {"other.txt", "the user's other file"},
                               {"d.txt/mine.txt", "a folder where the backup has a file"},
                               {"x", "a file where the backup has a folder"},
                               {"keep.txt", "kept"},
                               {"c.bin", point["c.bin"]}};
        ExpectSameTree(WithoutManifest(TreeOf(target)), expected);
        EXPECT_TRUE(LogHas(job, "File \"" + target + "d.txt\" was not written: a folder of that name is in its place."));
        EXPECT_TRUE(LogHas(job, "Folder \"" + target + "x\" was not made: a file of that name is in its place."));
        const wxString summary = LogWindowOf(job)->GetLogLines().back();
        EXPECT_EQ(CountsOf(summary), (std::vector<int>{2, 2, 0, 0, 0})) << summary;
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        for (const wxString& line : LogWindowOf(job)->GetLogLines()) {
            EXPECT_FALSE(line.Contains("could not be read whole")) << line;
            EXPECT_FALSE(line.Contains("Deleted")) << line;
        }
    }
}

// A full backup's restore too names a name of another kind with its reason
// and writes the rest.
TEST_F(RestoreIntoFilledFolderTest, AFullRestoreNamesAFolderWhereItsFileGoes)
{
    Job job = ListedJob("FullOver", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    WriteBytes(job.GetSource() + "b.txt", "b");
    const wxString full = BackUp(job, BackupTypeFull);
    const wxString folder = PathOf("full-over");
    const wxString target = folder + "/FullOver/";
    WriteBytes(target + "b.txt/mine.txt", "mine");

    Restore(job, BackupTypeFull, full, folder);
    ExpectSameTree(WithoutManifest(TreeOf(target)), Tree{{"a.txt", "a"}, {"b.txt/mine.txt", "mine"}});
    EXPECT_TRUE(LogHas(job, "File \"" + target + "b.txt\" was not written: a folder of that name is in its place."));
    EXPECT_TRUE(LogHas(job, "Full backup restore failed: 1 file(s) restored, 1 not written, 0 damaged, 0 missing, 0 "
                            "not backed up."));
    EXPECT_FALSE(LogHas(job, wxString::Format("The backup \"%s\" could not be read whole.", full)));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
}

// A restore onto a disk that fills up names each file it could not write
// with the system's reason, blames no archive, and its counts add up to the
// backup's files.
TEST_F(RestoreIntoFilledFolderTest, AFullDiskIsNamedAndNoArchiveIsBlamed)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("FullDisk", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    constexpr int kFiles = 6;
    for (int i = 0; i < kFiles; ++i)
        WriteBytes(src + wxString::Format("doc%d.bin", i), Pattern(600 * 1024, static_cast<unsigned>(i + 1)));
    const wxString full = BackUp(job, BackupTypeFull);
    WriteBytes(src + "doc0.bin", Pattern(600 * 1024, 99));
    const wxString differential = BackUp(job, BackupTypeDifferential);

    for (const auto& [type, archive] : {std::pair{BackupTypeFull, full}, {BackupTypeDifferential, differential}}) {
        SCOPED_TRACE(KindOf(type));
        const wxString disk = PathOf(wxString("disk-") + KindOf(type));
        ASSERT_TRUE(wxFileName::Mkdir(disk, 0700, wxPATH_MKDIR_FULL));
        ASSERT_EQ(::mount("tmpfs", disk.fn_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
        Restore(job, type, archive, disk);
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        bool namedTheReason = false;
        for (const wxString& line : lines) {
            EXPECT_FALSE(line.Contains("could not be read whole")) << line;
            namedTheReason = namedTheReason || (line.StartsWith("File \"" + disk) &&
                                                line.EndsWith("could not be written: No space left on device."));
        }
        EXPECT_TRUE(namedTheReason);
        const std::vector<int> counts = CountsOf(lines.back());
        ASSERT_EQ(counts.size(), 5u) << lines.back();
        EXPECT_GT(counts[1], 0) << "files not written";
        EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3] + counts[4], kFiles) << lines.back();
        EXPECT_EQ(counts[2], 0) << "nothing damaged";
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        ::umount2(disk.fn_str(), MNT_DETACH);
    }
}
