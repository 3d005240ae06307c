// Restores of a long incremental chain that patched a file at every step:
// its points come back exactly on one processor as on several, the file
// grown, shrunk and with runs of zero blocks left as holes; patch data
// damaged at any step of the chain fail the restore, naming that step's
// archive; and a chain of more archives than the process may hold open
// restores once the program raised its limit, or else fails naming the
// chain's length and the limit, never blaming an archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>

#include "core/ExtractZip.h"
#include "engine/PatchInfo.h"
#include "platform/OpenFileLimit.h"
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

// Lowers the process's soft limit of open files while it lives, leaving
// room for `room` files beyond those open now; the limits it found are put
// back after, and a raise meanwhile is forgotten.
class OpenFileRoom {
public:
    explicit OpenFileRoom(int room)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit lowered = saved;
        // The lowest free descriptor below the limit is taken: those open
        // below it leave the rest.
        lowered.rlim_cur = static_cast<rlim_t>(OpenCount() + room);
        applied = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        soft = lowered.rlim_cur;
    }
    ~OpenFileRoom()
    {
        ::setrlimit(RLIMIT_NOFILE, &saved);
        platform::ForgetStartingOpenFileLimit();
    }
    OpenFileRoom(const OpenFileRoom&) = delete;
    OpenFileRoom& operator=(const OpenFileRoom&) = delete;

    bool Lowered() const { return applied; }
    rlim_t Hard() const { return saved.rlim_max; }
    // The soft limit while the object lives.
    rlim_t Soft() const { return soft; }

private:
    // The descriptors open now, the folder's own left out.
    static int OpenCount()
    {
        int count = 0;
        DIR* folder = ::opendir("/proc/self/fd");
        while (dirent* entry = folder ? ::readdir(folder) : nullptr)
            count += entry->d_name[0] != '.';
        if (folder)
            ::closedir(folder);
        return count - 1;
    }

    rlimit saved{};
    rlim_t soft = 0;
    bool applied = false;
};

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

// A restore holds every archive of the chain open. A chain longer than the
// soft limit of open files restores once the limit is raised to the hard
// one, as the program does at its start; where it cannot be (the hard limit
// as low), the restore fails naming the chain's length and the limit, and
// no archive is blamed.
TEST_F(LongChainRestoreTest, AChainLongerThanTheOpenFileLimitRestoresOnceTheLimitIsRaisedElseNamesTheReason)
{
    constexpr int kSteps = 60;
    constexpr int kRoom = 30;  // files the restore may open beyond those open
    Job job = ListedJob("ManyArchives", ComparisonCrc32Checksum);
    const wxString source = job.GetSource();
    Tree tree = {{"a.txt", "full"}};
    WriteBytes(source + "a.txt", tree["a.txt"]);
    std::vector<wxString> chain = {BackUp(job, BackupTypeFull)};
    // Every step adds a file, so the point needs every archive.
    for (int step = 1; step < kSteps; ++step) {
        const wxString added = wxString::Format("added-%d.txt", step);
        tree["a.txt"] = "step " + std::to_string(step);
        tree[added] = std::to_string(step);
        WriteBytes(source + "a.txt", tree["a.txt"]);
        WriteBytes(source + added, tree[added]);
        chain.push_back(BackUp(job, BackupTypeIncremental));
        ASSERT_FALSE(chain.back().empty()) << step;
    }

    // Left as it is, the soft limit stands as one whose hard limit is as
    // low: the raise at start could do nothing.
    const struct {
        const char* what;
        bool raised;
    } cases[] = {{"the limit raised as at start", true}, {"a limit that cannot be raised", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogWindowOf(job)->Clear();
        wxString restored;
        rlim_t limit = 0;
        {
            const OpenFileRoom room(kRoom);
            ASSERT_TRUE(room.Lowered());
            ASSERT_GT(room.Hard(), static_cast<rlim_t>(4 * kSteps)) << "a hard limit that holds the chain";
            if (c.raised)
                platform::RaiseOpenFileLimit();
            limit = room.Soft();
            restored = Restore(job, BackupTypeIncremental, chain.back());
        }
        if (c.raised) {
            ExpectSameTree(Restored(restored), tree);
            EXPECT_TRUE(LogHas(job, "Restore from incremental backup completed successfully."));
            continue;
        }
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        // The chain's length and the limit are named; no archive is blamed.
        const wxString told = wxString::Format("The chain of the backup \"%s\" holds %d backups, more than the "
                                               "system lets Quorvel hold open at once (at most %llu open files).",
                                               chain.back(), kSteps, static_cast<unsigned long long>(limit));
        EXPECT_TRUE(LogHas(job, told)) << told;
        EXPECT_FALSE(LogHasLineWith(job, "cannot be read"));
        EXPECT_FALSE(LogHasLineWith(job, "could not be read whole"));
        EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
    }
}
