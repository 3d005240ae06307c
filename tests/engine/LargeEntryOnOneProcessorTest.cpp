// Restores on one processor of a file larger than the unpacking workers may
// run ahead of the restore: the entry the restore waits for is always
// started, so the restore ends, by the full route as by a chain's.

#include <gtest/gtest.h>

#include "ChangesFixture.h"
#include "support/ProcessorLimit.h"

namespace {

using namespace quorvel::test::changes;

// Incompressible, and more than the 8 MiB a worker thread may unpack ahead.
constexpr size_t kLargeSize = 10 << 20;

class LargeEntryOnOneProcessorTest : public ChangesFixture {
protected:
    // Restores `point` of `job` on one processor and compares it with
    // `expected`. A restore that never ends is cancelled, so that the test
    // ends within its limit.
    void ExpectRestoredOnOneProcessor(const Job& job, int type, const wxString& point, const Tree& expected,
                                      const wxString& kind)
    {
        const quorvel::test::ProcessorLimit limit(1);
        ASSERT_TRUE(limit.Limited());
        const wxString restored = Restore(job, type, point);
        if (HasFailure()) {
            engine->CancelJobOperation(job);
            ASSERT_TRUE(WaitForIdle());
            return;
        }
        ExpectSameTree(Restored(restored), expected);
        EXPECT_TRUE(LogHas(job, "Restore from " + kind + " backup completed successfully."));
    }
};

}  // namespace

TEST_F(LargeEntryOnOneProcessorTest, AFullBackupRestores)
{
    Job job = ListedJob("LargeFull", ComparisonCrc32Checksum);
    const Tree tree = {{"large.bin", Pattern(kLargeSize, 7)}, {"small.txt", "small\n"}};
    for (const auto& [name, content] : tree)
        WriteBytes(job.GetSource() + name, content);
    const wxString point = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(point.empty());
    ExpectRestoredOnOneProcessor(job, BackupTypeFull, point, tree, "full");
}

TEST_F(LargeEntryOnOneProcessorTest, AFileAddedByADifferentialBackupRestores)
{
    Job job = ListedJob("LargeAdded", ComparisonCrc32Checksum);
    Tree tree = {{"small.txt", "small\n"}};
    WriteBytes(job.GetSource() + "small.txt", tree["small.txt"]);
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    tree["large.bin"] = Pattern(kLargeSize, 8);
    WriteBytes(job.GetSource() + "large.bin", tree["large.bin"]);
    const wxString point = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(point.empty());
    ExpectRestoredOnOneProcessor(job, BackupTypeDifferential, point, tree, "differential");
}
