// Restores of chains whose newest backup deleted a long run of the full
// backup's files and replaced thousands more: the full backup's entries of
// the deleted files are passed over, more of them than the workers may run
// ahead of the restore on one processor as on two or eight, before the
// replaced ones, each written from its entry and its patches, and the
// manifest at the end. The restores end and give the point.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/ExtractZip.h"
#include "ChangesFixture.h"
#include "support/ProcessorLimit.h"

namespace {

using namespace quorvel::test::changes;

// The workers run at most 256 entries a thread ahead of the entry the
// restore takes; eight processors give eight threads.
constexpr int kDeleted = 2100;
constexpr int kReplaced = 2100;

class ChainRestoreManyFilesTest : public ChangesFixture {
protected:
    static wxString NameOf(int i) { return wxString::Format("a/f%04d", i); }

    // Appends a line to every file of the tree, and to the expected tree.
    static void AppendToEach(const wxString& source, Tree& tree, int round)
    {
        for (auto& [name, content] : tree) {
            content += "line " + std::to_string(round) + " of " + name.utf8_string() + "\n";
            WriteBytes(source + name, content);
        }
    }

    // Deletes the first kDeleted files from the source and the tree.
    static void DeleteTheRun(const wxString& source, Tree& tree)
    {
        for (int i = 0; i < kDeleted; ++i) {
            ASSERT_TRUE(wxRemoveFile(source + NameOf(i)));
            tree.erase(NameOf(i));
        }
    }

    // The longest run of the archive's entries that the tree does not hold
    // (the restore passes them over).
    static size_t LongestRunPassedOver(const wxString& archive, const Tree& tree)
    {
        const ZipArchive zip(archive);
        size_t longest = 0;
        size_t run = 0;
        for (size_t i = 0; i < zip.Count(); ++i) {
            run = tree.count(zip.Name(i).name) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

}  // namespace

TEST_F(ChainRestoreManyFilesTest, ALongRunDeletedAndTheRestReplacedRestoresOnOneTwoOrEightProcessors)
{
    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        const wxString kind = type == BackupTypeDifferential ? "differential" : "incremental";
        SCOPED_TRACE(kind.utf8_string());
        Job job = ListedJob("Many" + kind, ComparisonCrc32Checksum);
        const wxString source = job.GetSource();
        Tree tree;
        for (int i = 0; i < kDeleted + kReplaced; ++i) {
            tree[NameOf(i)] = "file " + std::to_string(i) + "\n";
            WriteBytes(source + NameOf(i), tree[NameOf(i)]);
        }
        const wxString full = BackUp(job, BackupTypeFull);
        ASSERT_FALSE(full.empty());
        if (type == BackupTypeIncremental) {
            AppendToEach(source, tree, 1);
            ASSERT_FALSE(BackUp(job, type).empty());
        }
        DeleteTheRun(source, tree);
        AppendToEach(source, tree, 2);
        const wxString point = BackUp(job, type);
        ASSERT_FALSE(point.empty());
        ASSERT_GT(LongestRunPassedOver(full, tree), size_t(8 * 256));

        for (const int cores : {1, 2, 8}) {
            SCOPED_TRACE(wxString::Format("%d processor(s)", cores).utf8_string());
            const quorvel::test::ProcessorLimit limit(cores);
            ASSERT_TRUE(limit.Limited());
            const wxString restored = Restore(job, type, point);
            ExpectSameTree(Restored(restored), tree);
            EXPECT_TRUE(LogHas(job, "Restore from " + kind + " backup completed successfully."));
            if (HasFailure()) {
                engine->CancelJobOperation(job);
                ASSERT_TRUE(WaitForIdle());
                return;
            }
        }
    }
}
