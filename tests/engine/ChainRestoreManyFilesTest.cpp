// Restores of chains in which every file of the full backup was replaced:
// the full backup's entries are then passed over, but for its manifest at
// the end. They end, on one processor as on two or eight, and give the
// point.

#include <gtest/gtest.h>

#include <string>

#include <sched.h>

#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

constexpr int kFiles = 3000;

// Keeps the calling thread, and the threads it starts, on its first `count`
// processors while in scope: the restore's workers are as few.
class ProcessorLimit {
public:
    explicit ProcessorLimit(int count)
    {
        limited = ::sched_getaffinity(0, sizeof before, &before) == 0;
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int cpu = 0; limited && cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &before)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        }
        limited = limited && ::sched_setaffinity(0, sizeof chosen, &chosen) == 0;
    }
    ~ProcessorLimit()
    {
        if (limited)
            ::sched_setaffinity(0, sizeof before, &before);
    }
    ProcessorLimit(const ProcessorLimit&) = delete;
    ProcessorLimit& operator=(const ProcessorLimit&) = delete;

    bool Limited() const { return limited; }

private:
    cpu_set_t before;
    bool limited = false;
};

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
};

}  // namespace

TEST_F(ChainRestoreManyFilesTest, EveryFileReplacedOnOneTwoOrEightProcessorsRestoresThePoint)
{
    for (const int cores : {1, 2, 8}) {
        for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
            const wxString kind = type == BackupTypeDifferential ? "differential" : "incremental";
            SCOPED_TRACE(wxString::Format("%s, %d processor(s)", kind, cores).utf8_string());
            Job job = ListedJob(wxString::Format("Many%s%d", kind, cores), ComparisonCrc32Checksum);
            const wxString source = job.GetSource();
            Tree tree;
            for (int i = 0; i < kFiles; ++i) {
                tree[NameOf(i)] = "file " + std::to_string(i) + "\n";
                WriteBytes(source + NameOf(i), tree[NameOf(i)]);
            }
            ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
            AppendToEach(source, tree, 1);
            wxString point = BackUp(job, type);
            ASSERT_FALSE(point.empty());
            if (type == BackupTypeIncremental) {
                AppendToEach(source, tree, 2);
                point = BackUp(job, type);
                ASSERT_FALSE(point.empty());
            }

            const ProcessorLimit limit(cores);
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
