// Round trips of backup chains over real trees: a full backup, then rounds
// of changes each followed by a differential or incremental backup; every
// backup of the chain restored and compared byte for byte with the source
// as it stood at that backup (minus what the job's filters left out).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "engine/PatchInfo.h"
#include "core/ui/RestorePrompts.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/StampedTree.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

const size_t kBlock = kPatchBlockSize;

class ChainRoundTripTest : public ChangesFixture, public ::testing::WithParamInterface<FileComparisonMode> {};

}  // namespace

TEST_P(ChainRoundTripTest, EveryBackupOfAChainRestoresToItsSource)
{
    Job job = ListedJob("Chain", GetParam());
    const wxString src = job.GetSource();
    const std::string big = Pattern(20 * kBlock + 777, 1);
    const Tree initial = {
        {"keep.txt", "kept as it is"},
        {"big.bin", big},
        {"docs/a.txt", "a"},
        {"docs/b.txt", "b"},
        {"gone/x.txt", "x"},
        {"gone/sub/y.txt", "y"},
        {"shrink.bin", Pattern(500000, 2)},
        {"empty-later.txt", "content"},
        {"flip", "a file that becomes a folder"},
        {"flipdir/inner.txt", "a folder that becomes a file"},
        {"Case.txt", "case"},
        {"later-excluded/e.txt", "excluded later"},
        {"grow.txt", "abc"},
        {"sub/.quorvelinfo", "a user's file of that name"},
    };
    for (const auto& file : initial)
        WriteBytes(src + file.first, file.second);
    // The full backup stores empty folders as folder entries.
    wxFileName::Mkdir(src + "empty-from-start/inner", 0700, wxPATH_MKDIR_FULL);

    std::vector<ChainEntry> chain;
    const auto record = [&](int type, const Job& backedUp) {
        ChainEntry entry;
        entry.type = type;
        entry.archive = BackUp(backedUp, type);
        entry.expected = TreeOf(src, &entry.emptyFolders);
        if (backedUp.GetExcludedFolders().size() > 0) {
            for (auto it = entry.expected.begin(); it != entry.expected.end();)
                it = it->first.StartsWith("later-excluded/") ? entry.expected.erase(it) : std::next(it);
        }
        chain.push_back(entry);
        ASSERT_FALSE(chain.back().archive.empty()) << "backup " << chain.size();
    };

    record(BackupTypeFull, job);

    // Round 1, a differential: add, delete, a change in the middle of a
    // large file, growth, a new empty folder.
    WriteBytes(src + "new.txt", "new");
    wxRemoveFile(src + "docs/b.txt");
    std::string big1 = big;
    big1[10 * kBlock + 5] ^= 0x33;
    WriteBytes(src + "big.bin", big1);
    WriteBytes(src + "grow.txt", "abcdef");
    wxFileName::Mkdir(src + "emptydir/inner", 0700, wxPATH_MKDIR_FULL);
    record(BackupTypeDifferential, job);

    // Round 2, an incremental: shrink, empty a file, a folder deleted with
    // its files, a file that becomes a folder and the reverse.
    WriteBytes(src + "shrink.bin", Pattern(500000, 2).substr(0, 300000));
    WriteBytes(src + "empty-later.txt", "");
    RemoveTree(std::string((src + "gone").utf8_string()));
    wxRemoveFile(src + "flip");
    WriteBytes(src + "flip/now.txt", "now inside a folder");
    RemoveTree(std::string((src + "flipdir").utf8_string()));
    WriteBytes(src + "flipdir", "now a file");
    record(BackupTypeIncremental, job);

    // Round 3, an incremental: a case-only rename, a newly excluded folder,
    // a large file changed and grown.
    wxRenameFile(src + "Case.txt", src + "case.txt");
    Job excluding = job;
    excluding.AddExcludedFolder(src + "later-excluded/");
    std::string big3 = big1;
    big3[3] ^= 0x11;
    big3 += Pattern(kBlock / 2, 9);
    WriteBytes(src + "big.bin", big3);
    record(BackupTypeIncremental, excluding);

    // A differential against the full backup again, then an incremental
    // that finds nothing to change.
    WriteBytes(src + "docs/a.txt", "A");
    record(BackupTypeDifferential, excluding);
    record(BackupTypeIncremental, excluding);

    const wxRegEx names("/destination/Quorvel/Chain/_([fdi])Chain_[0-9]{4}(-[0-9]{2}){5}\\.zip$");
    const char kinds[] = {'f', 'd', 'i'};
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(wxString::Format("backup %d", static_cast<int>(i)).utf8_string());
        const ChainEntry& entry = chain[i];
        ASSERT_TRUE(names.Matches(entry.archive)) << entry.archive;
        EXPECT_EQ(names.GetMatch(entry.archive, 1), wxString(kinds[entry.type]));
        EXPECT_TRUE(UnzipAccepts(entry.archive));
        std::set<wxString> emptyFolders;
        const Tree restored = Restored(Restore(job, entry.type, entry.archive), &emptyFolders);
        ExpectSameTree(restored, entry.expected);
        EXPECT_EQ(emptyFolders, entry.emptyFolders);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
    // A change of one byte in a large file stores one block.
    EXPECT_LT(wxFileName::GetSize(chain[1].archive).GetValue(), 2 * kBlock);
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size(), chain.size());
}

INSTANTIATE_TEST_SUITE_P(ComparisonModes, ChainRoundTripTest,
                         ::testing::Values(ComparisonByteByByte, ComparisonSha1Hash, ComparisonCrc32Checksum));

namespace {

class ChainStampsTest : public ChangesFixture {};

}  // namespace

// Every backup of a chain restores its files with the modes and times they
// had when it was made: an unchanged file keeps the stamp of the backup that
// last stored it, an added file takes its copy's, a patched file its patch
// record's; unzip gives the added files of a changes archive the same.
TEST_F(ChainStampsTest, ModesAndTimesOfEveryBackupOfAChainComeBack)
{
    using quorvel::test::StampedTree;
    using quorvel::test::WriteStamped;
    Job job = ListedJob("Stamps", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::string big = Pattern(3 * kBlock + 100, 3);
    WriteStamped(src + "run.sh", "#!/bin/sh\necho run\n", 0755, 1000000001);
    WriteStamped(src + "secret.txt", "secret", 0600, 1000000002);
    WriteStamped(src + "group/doc.txt", "shared with the group", 0640, 1000000003);
    WriteStamped(src + "setuid-tool", "a tool", 04755, 1000000004);
    WriteStamped(src + "read-only.txt", "read only, then changed", 0444, 1000000005);
    WriteStamped(src + "big.bin", big, 0640, 1000000006);
    WriteStamped(src + "unchanged.txt", "never changes", 0604, 1000000007);

    struct Point {
        int type;
        wxString archive;
        StampedTree expected;
    };
    std::vector<Point> chain;
    const auto record = [&](int type) {
        const wxString archive = BackUp(job, type);
        ASSERT_FALSE(archive.empty());
        chain.push_back({type, archive, quorvel::test::AsRestored(quorvel::test::StampedTreeOf(src))});
    };
    record(BackupTypeFull);

    // A differential: an added file, a read-only file changed, a block of a
    // large file changed with its mode, a file deleted.
    WriteStamped(src + "new/tool", "added later", 0750, 1100000001);
    WriteStamped(src + "read-only.txt", "read only, then CHANGED", 0444, 1100000002);
    std::string big1 = big;
    big1[kBlock + 7] ^= 0x21;
    WriteStamped(src + "big.bin", big1, 0600, 1100000003);
    wxRemoveFile(src + "secret.txt");
    record(BackupTypeDifferential);

    // An incremental: a file grown with a new mode, a file added read-only,
    // the file the differential added changed.
    WriteStamped(src + "run.sh", "#!/bin/sh\necho run\necho again\n", 0700, 1200000001);
    WriteStamped(src + "later.txt", "only its owner reads it", 0400, 1200000002);
    WriteStamped(src + "new/tool", "added later, changed", 0755, 1200000003);
    record(BackupTypeIncremental);

    // An incremental that finds nothing changed.
    record(BackupTypeIncremental);

    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(wxString::Format("backup %d", static_cast<int>(i)).utf8_string());
        StampedTree restored = quorvel::test::StampedTreeOf(Restore(job, chain[i].type, chain[i].archive));
        EXPECT_EQ(restored.erase(".quorvelinfo"), 1u);
        quorvel::test::ExpectSameStampedTree(restored, chain[i].expected);
        EXPECT_NE(StatusOf(job), JobStatusFailed);

        if (chain[i].type == BackupTypeFull)
            continue;
        const wxString unzipped = PathOf(wxString::Format("unzipped-%d/", static_cast<int>(i)));
        ASSERT_EQ(std::system(("unzip -qq '" + chain[i].archive.utf8_string() + "' -d '" + unzipped.utf8_string() +
                               "'")
                                  .c_str()),
                  0);
        for (const auto& file : quorvel::test::StampedTreeOf(unzipped + ".newfiles/")) {
            SCOPED_TRACE(file.first.utf8_string());
            ASSERT_TRUE(chain[i].expected.count(file.first));
            EXPECT_EQ(file.second.mode, chain[i].expected.at(file.first).mode);
            EXPECT_EQ(file.second.modified, chain[i].expected.at(file.first).modified);
        }
    }
}

namespace {

// File access on this thread as the unprivileged user 65534 while the
// object lives: `folder` and all in it are given to that user, and the
// folders above it made searchable by others meanwhile. A process that is
// not root is unprivileged already and keeps its own user.
class UnprivilegedFileAccess {
public:
    explicit UnprivilegedFileAccess(const wxString& folder)
    {
        if (::geteuid() != 0)
            return;
        const std::filesystem::path root(folder.utf8_string());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            EXPECT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
        EXPECT_EQ(::lchown(root.c_str(), kNobody, kNobody), 0);
        for (std::filesystem::path above = root.parent_path(); above != above.parent_path();
             above = above.parent_path()) {
            struct stat status {};
            if (::stat(above.c_str(), &status) == 0 && !(status.st_mode & S_IXOTH) &&
                ::chmod(above.c_str(), (status.st_mode & 07777) | S_IXOTH) == 0)
                opened.emplace_back(above, status.st_mode & 07777);
        }
        ::setfsgid(kNobody);
        ::setfsuid(kNobody);
        active = true;
        EXPECT_EQ(::setfsuid(static_cast<uid_t>(-1)), kNobody) << "the thread's file access is unprivileged";
    }
    ~UnprivilegedFileAccess()
    {
        if (!active)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
        for (const auto& [path, mode] : opened)
            ::chmod(path.c_str(), mode);
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool active = false;
    std::vector<std::pair<std::filesystem::path, mode_t>> opened;  // and their modes before
};

}  // namespace

// An earlier version whose mode forbids writing it is rebuilt all the same
// by its owner, and then takes the mode and time of its new version.
TEST_F(ChainStampsTest, AReadOnlyEarlierVersionIsRebuiltAndTakesItsNewStamp)
{
    Job job = MakeJob("ReadOnly");
    const wxString target = PathOf("tree/target/");
    const wxString work = PathOf("tree/work/");
    quorvel::test::WriteStamped(target + "doc.txt", "abcdef", 0444, 1000000001);
    quorvel::test::WriteStamped(work + ".patchdata/doc.qvpinf",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PatchInfo>\n"
                                "  <PatchType option=\"ReductionEqual\"/>\n  <FinalFileSize option=\"3\"/>\n"
                                "</PatchInfo>\n",
                                0640, 1100000001);
    ChangeRecords records;
    records.patches.emplace_back("doc.txt", ".patchdata/doc.qvpinf");
    {
        UnprivilegedFileAccess unprivileged(PathOf("tree"));
        EXPECT_TRUE(BackupEngine::ApplyChangeRecords(records, work, target, job, false));
    }
    quorvel::test::ExpectSameStampedTree(quorvel::test::StampedTreeOf(target),
                                         {{"doc.txt", {"abc", 0640, 1100000001}}});
}

// Names of any legal length, and names that look like the patch files of
// other names, are changed in every way a patch knows and restored at every
// point of the chain; the archive's patch files are named by the engine.
TEST_P(ChainRoundTripTest, LongNamesAndPatchLikeNamesRoundTrip)
{
    Job job = ListedJob("Names", GetParam());
    const wxString src = job.GetSource();
    const wxString name246 = wxString('l', 242) + ".txt";
    const wxString name255 = "deep/" + wxString('m', 251) + ".bin";
    const std::vector<wxString> names = {name246, name255, "a", "a.qvpinf/b", "b", "b.qvpinf/b.qvpinf"};
    const std::string big = Pattern(2 * kBlock + 10, 3);
    for (const wxString& name : names)
        WriteBytes(src + name, big);

    std::vector<ChainEntry> chain;
    const auto record = [&](int type) {
        ChainEntry entry;
        entry.type = type;
        entry.archive = BackUp(job, type);
        entry.expected = TreeOf(src);
        chain.push_back(entry);
        ASSERT_FALSE(chain.back().archive.empty()) << "backup " << chain.size();
    };
    // Each round changes every file the same way: in place, grown, cut,
    // grown past a changed start.
    const std::vector<std::function<std::string(const std::string&)>> rounds = {
        [](std::string bytes) {
            bytes[kBlock + 1] ^= 0x40;
            return bytes;
        },
        [](const std::string& bytes) { return bytes + Pattern(kBlock / 3, 4); },
        [](const std::string& bytes) { return bytes.substr(0, kBlock + 3); },
        [](std::string bytes) {
            bytes[0] ^= 0x40;
            return bytes + Pattern(kBlock, 5);
        },
    };
    const int kinds[] = {BackupTypeDifferential, BackupTypeIncremental, BackupTypeIncremental,
                         BackupTypeDifferential};
    record(BackupTypeFull);
    for (size_t round = 0; round < rounds.size(); ++round) {
        for (const wxString& name : names)
            WriteBytes(src + name, rounds[round](ReadBytes(src + name)));
        record(kinds[round]);
    }

    const wxRegEx engineNames("^\\.patchdata/[0-9]+(\\.qvpinf|[a-z]{10}|[a-z]{18})$");
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(wxString::Format("backup %d", static_cast<int>(i)).utf8_string());
        const ChainEntry& entry = chain[i];
        for (const wxString& name : EntriesOf(entry.archive)) {
            if (name.StartsWith(".patchdata/")) {
                EXPECT_TRUE(engineNames.Matches(name)) << name;
            }
        }
        ExpectSameTree(Restored(Restore(job, entry.type, entry.archive)), entry.expected);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
    EXPECT_FALSE(LogHas(job, "File could not be read: \"" + name246 + "\"."));
}

namespace {

class UnknownComparisonModeTest : public ChangesFixture {};

}  // namespace

// A job may hold a comparison mode of no known value (a job file or an
// exchange file written elsewhere): its changes are found byte by byte, as
// when no way is chosen in the editor, and every backup restores the
// content the source had.
TEST_F(UnknownComparisonModeTest, ChangesAreFoundByteByByte)
{
    const int kinds[] = {BackupTypeDifferential, BackupTypeIncremental};
    for (const int mode : {7, -1}) {
        for (const int kind : kinds) {
            const wxString title = wxString::Format("Mode%d%s", mode < 0 ? 0 : mode,
                                                    kind == BackupTypeDifferential ? "d" : "i");
            SCOPED_TRACE(title.utf8_string());
            Job job = ListedJob(title, static_cast<FileComparisonMode>(mode));
            const wxString src = job.GetSource();
            std::string big = Pattern(3 * kBlock + 10, 4);
            WriteBytes(src + "same-size.txt", "first version");
            WriteBytes(src + "grown.txt", "short");
            WriteBytes(src + "big.bin", big);
            ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());

            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                WriteBytes(src + "same-size.txt", round == 0 ? "FIRST version" : "first VERSION");
                WriteBytes(src + "grown.txt", round == 0 ? "short, then longer" : "short, then longer still");
                big[kBlock + round] ^= 0x5a;
                WriteBytes(src + "big.bin", big);
                const wxString archive = BackUp(job, kind);
                ASSERT_FALSE(archive.empty());
                ExpectSameTree(Restored(Restore(job, kind, archive)), TreeOf(src));
                EXPECT_NE(StatusOf(job), JobStatusFailed);
            }
        }
    }
}
