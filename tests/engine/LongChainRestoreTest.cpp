// Restores of a long incremental chain that patched a file at every step:
// its points come back exactly on one processor as on several, the file
// grown, shrunk and with runs of zero blocks left as holes; and patch data
// damaged at any step of the chain fail the restore, naming that step's
// archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/ExtractZip.h"
#include "engine/PatchInfo.h"
#include "ChangesFixture.h"
#include "SpoiledEntries.h"
#include "support/ProcessorLimit.h"
#include "support/SparseFiles.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::AllocatedBytes;
using quorvel::test::BytesOfDataBlocks;

// The bytes a small change of the file changes.
constexpr size_t kChanged = 4096;

class LongChainRestoreTest : public ChangesFixture {};

}  // namespace

TEST_F(LongChainRestoreTest, EachPointOfAFilePatchedAtEveryStepComesBackOnOneOrSeveralProcessors)
{
    Job job = ListedJob("LongChain", ComparisonCrc32Checksum);
    const wxString source = job.GetSource();
    Tree tree = {{"big.bin", Pattern(700 << 10, 1) + std::string(2 << 20, '\0') + Pattern(300 << 10, 2)},
                 {"notes.txt", "notes\n"},
                 {"same.bin", Pattern(50000, 3)}};
    for (const auto& [name, bytes] : tree)
        WriteBytes(source + name, bytes);
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    std::map<int, std::pair<wxString, Tree>> points;
    std::string& big = tree["big.bin"];
    for (int step = 1; step <= 12; ++step) {
        switch (step) {
        case 4:  // grown
            big += Pattern(500 << 10, 20);
            break;
        case 7:  // shrunk
            big.resize(big.size() - (900 << 10));
            break;
        case 9:  // grown by zero bytes, then a few bytes of data
            big += std::string(1 << 20, '\0') + Pattern(100, 21);
            break;
        case 10:  // a whole block of the patches' size zeroed
            std::fill(big.begin() + 3 * kPatchBlockSize, big.begin() + 4 * kPatchBlockSize, '\0');
            break;
        default:  // 4 KiB changed here and there, in the zeros too
            big.replace((step * (337 << 10)) % (big.size() - kChanged), kChanged, Pattern(kChanged, 30 + step));
        }
        tree["notes.txt"] += "step " + std::to_string(step) + "\n";
        WriteBytes(source + "big.bin", big);
        WriteBytes(source + "notes.txt", tree["notes.txt"]);
        const wxString archive = BackUp(job, BackupTypeIncremental);
        ASSERT_FALSE(archive.empty());
        if (step == 6 || step == 12)
            points[step] = {archive, tree};
    }
    ASSERT_GT(big.size() - BytesOfDataBlocks(big), uint64_t(1) << 20) << "runs of zero blocks to keep";

    for (const int cores : {1, 3}) {
        const quorvel::test::ProcessorLimit limit(cores);
        ASSERT_TRUE(limit.Limited());
        for (const auto& [step, point] : points) {
            SCOPED_TRACE(wxString::Format("step %d on %d processor(s)", step, cores).utf8_string());
            const auto& [archive, expected] = point;
            const wxString restored = Restore(job, BackupTypeIncremental, archive);
            ExpectSameTree(Restored(restored), expected);
            EXPECT_TRUE(LogHas(job, "Restore from incremental backup completed successfully."));
            EXPECT_LE(AllocatedBytes(restored + "big.bin"), BytesOfDataBlocks(expected.at("big.bin")) + (256 << 10))
                << "zero blocks took room";
        }
    }
}

TEST_F(LongChainRestoreTest, DamagedPatchDataAtAnyStepFailTheRestoreNamingThatStepsArchive)
{
    Job job = ListedJob("DamagedStep", ComparisonCrc32Checksum);
    const wxString source = job.GetSource();
    std::string big = Pattern(5 * kPatchBlockSize, 1);
    WriteBytes(source + "big.bin", big);
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    // Each step changes the first block, so that each replaces all the step
    // before it gave; the third changes another block too.
    std::vector<wxString> chain = {full};
    for (int step = 1; step <= 6; ++step) {
        big.replace(100, 1000, Pattern(1000, 10 + step));
        if (step == 3)
            big.replace(3 * kPatchBlockSize + 5, 100, Pattern(100, 20));
        WriteBytes(source + "big.bin", big);
        chain.push_back(BackUp(job, BackupTypeIncremental));
        ASSERT_FALSE(chain.back().empty());
    }

    const struct {
        const char* what;
        size_t step;
    } cases[] = {{"a step whose bytes later steps replaced", 1}, {"a step in the middle", 3}, {"the last step", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString& damaged = chain[c.step];
        const std::string original = ReadBytes(damaged);
        const std::string entry = EntryNamed(damaged, IsPatchData);
        ASSERT_FALSE(entry.empty());
        SpoilEntry(damaged, entry);
        Restore(job, BackupTypeIncremental, chain.back());
        WriteBytes(damaged, original);

        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(LogHas(job, wxString::Format("File could not be rebuilt: \"big.bin\" (the archive entry \"%s\" "
                                                 "of \"%s\" could not be read whole).",
                                                 wxString::FromUTF8(entry), damaged)));
        EXPECT_TRUE(LogHas(job, "The backup \"" + damaged + "\" could not be read whole."));
        for (const wxString& archive : chain) {
            if (archive != damaged) {
                EXPECT_FALSE(LogHas(job, "The backup \"" + archive + "\" could not be read whole.")) << archive;
            }
        }
        EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
    }
}
