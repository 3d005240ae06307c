// What restores write, by every route (full, differential, incremental,
// single file): a sparse file comes back sparse, its bytes exact; the
// hidden partial files that a restore cut off left in the folders a restore
// writes are removed, and nothing else; each file of a chain's point is
// written once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "engine/PatchInfo.h"
#include "support/MountNamespace.h"
#include "support/Unprivileged.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

constexpr size_t kSparseSize = 64 << 20;

const char* KindOf(int type)
{
    return type == BackupTypeFull ? "Full" : type == BackupTypeDifferential ? "Differential" : "Incremental";
}

// The data of a file of `kSparseSize` bytes: pieces (offset, bytes) with
// zero bytes between them.
using Pieces = std::map<size_t, std::string>;

void WriteSparse(const wxString& path, const Pieces& pieces)
{
    wxRemoveFile(path);
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    for (const auto& [offset, piece] : pieces)
        ASSERT_EQ(::pwrite(fd, piece.data(), piece.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(piece.size()));
    ASSERT_EQ(::ftruncate(fd, kSparseSize), 0);
    ::close(fd);
}

uint64_t AllocatedBytes(const wxString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.fn_str(), &info), 0) << path;
    return static_cast<uint64_t>(info.st_blocks) * 512;
}

// The bytes of the file from `offset` on, as many as `part` holds, with
// the pieces in it.
void ExpectedPart(const Pieces& pieces, uint64_t offset, std::vector<char>& part)
{
    std::fill(part.begin(), part.end(), '\0');
    const uint64_t end = offset + part.size();
    for (const auto& [at, piece] : pieces) {
        const uint64_t from = std::max<uint64_t>(at, offset);
        const uint64_t to = std::min<uint64_t>(at + piece.size(), end);
        if (from < to)
            std::copy(piece.begin() + static_cast<long>(from - at), piece.begin() + static_cast<long>(to - at),
                      part.begin() + static_cast<long>(from - offset));
    }
}

// The file holds the pieces and zero bytes elsewhere, and takes little
// room. It is read and compared a part at a time: a copy of the whole
// file's bytes, in memory, costs more than the restore itself.
void ExpectSparseCopy(const wxString& path, const Pieces& pieces)
{
    SCOPED_TRACE(path.utf8_string());
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    std::vector<char> read(1 << 20);
    std::vector<char> expected(read.size());
    uint64_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, read.data(), read.size(), static_cast<off_t>(offset));
        if (got <= 0) {
            EXPECT_EQ(got, 0) << std::strerror(errno);
            break;
        }
        expected.resize(static_cast<size_t>(got));
        ExpectedPart(pieces, offset, expected);
        if (!std::equal(expected.begin(), expected.end(), read.begin())) {
            ADD_FAILURE() << "the bytes differ in the MiB at " << offset;
            ::close(fd);
            return;
        }
        offset += static_cast<uint64_t>(got);
    }
    ::close(fd);
    EXPECT_EQ(offset, kSparseSize) << "the file's length";
    EXPECT_LT(AllocatedBytes(path), uint64_t(1) << 20) << "the holes were written";
}

class RestoreWritesTest : public RequestsFixture {
protected:
    wxString SaveSnapshotTo(const Job& job, const wxString& relative, const wxString& archive, const wxString& target)
    {
        picker.pick = archive;
        requestPrompts.saveTo = target;
        engine->ShowSnapshots(job.GetSource() + relative);
        EXPECT_TRUE(WaitForIdle(2 * SourceBytes(job)));
        return target;
    }
};

}  // namespace

// The work folder, where a chain's patched files are rebuilt and a single
// file is made, lies on a disk far smaller than the files: their copies
// there are sparse too.
TEST_F(RestoreWritesTest, ASparseFileComesBackSparseByEveryRoute)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("Sparse", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    Pieces image = {{0, Pattern(3000, 1)}, {kSparseSize / 2, Pattern(5000, 2)}, {kSparseSize - 100, Pattern(100, 3)}};
    WriteSparse(src + "disk.img", image);
    std::map<int, std::map<wxString, Pieces>> points;
    std::map<int, wxString> chain;
    points[BackupTypeFull] = {{"disk.img", image}};
    chain[BackupTypeFull] = BackUp(job, BackupTypeFull);

    // A patch of one block, and a sparse file added.
    image[kSparseSize / 2] = Pattern(5000, 4);
    WriteSparse(src + "disk.img", image);
    const Pieces added = {{kSparseSize / 4, Pattern(2000, 5)}};
    WriteSparse(src + "added.img", added);
    points[BackupTypeDifferential] = {{"disk.img", image}, {"added.img", added}};
    chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);

    image[0] = Pattern(3000, 6);
    WriteSparse(src + "disk.img", image);
    points[BackupTypeIncremental] = {{"disk.img", image}, {"added.img", added}};
    chain[BackupTypeIncremental] = BackUp(job, BackupTypeIncremental);
    for (const auto& [type, archive] : chain)
        ASSERT_FALSE(archive.empty()) << KindOf(type);

    const wxString work = PathOf("work");
    ASSERT_TRUE(wxMkdir(work));
    ASSERT_EQ(::mount("tmpfs", work.fn_str(), "tmpfs", 0, "size=16m"), 0) << std::strerror(errno);
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", work + "/");
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        const wxString restored = Restore(job, type, archive);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        for (const auto& [name, pieces] : points[type])
            ExpectSparseCopy(restored + name, pieces);
    }
    SCOPED_TRACE("single file");
    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        for (const auto& [name, pieces] : points[type]) {
            const wxString saved =
                SaveSnapshotTo(job, name, chain[type], PathOf(wxString("saved-") + KindOf(type) + "-" + name));
            EXPECT_NE(StatusOf(job), JobStatusFailed);
            ExpectSparseCopy(saved, pieces);
        }
    }
    ::umount2(work.fn_str(), MNT_DETACH);
}

// A restore cut off leaves hidden partial files; the next restore into the
// folder removes those of the folders it writes, exactly the program's own,
// and leaves everything else.
TEST_F(RestoreWritesTest, ARestoreRemovesThePartialFilesLeftInTheFoldersItWrites)
{
    Job job = ListedJob("Partial", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    WriteBytes(job.GetSource() + "sub/b.txt", "b");
    std::map<int, wxString> chain;
    chain[BackupTypeFull] = BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "c.txt", "c");
    chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);
    WriteBytes(job.GetSource() + "sub/b.txt", "b changed");
    chain[BackupTypeIncremental] = BackUp(job, BackupTypeIncremental);

    const std::vector<wxString> removed = {".qv-partial-AAAAAAAAAAAA", "sub/.qv-partial-b0b0b0b0b0b0"};
    const Tree kept = {{".qv-partial-short", "not of ours"},
                       {"other/.qv-partial-CCCCCCCCCCCC", "in a folder no restore writes"},
                       {"mine.txt", "the user's"}};
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        const wxString chosen = PathOf(wxString("cut-off-") + KindOf(type));
        const wxString target = chosen + "/Partial/";
        for (const wxString& name : removed)
            WriteBytes(target + name, "half a file");
        for (const auto& [name, bytes] : kept)
            WriteBytes(target + name, bytes);
        Restore(job, type, archive, chosen);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        Tree tree = TreeOf(target);
        for (const wxString& name : removed)
            EXPECT_EQ(tree.count(name), 0u) << name;
        for (const auto& [name, bytes] : kept)
            EXPECT_EQ(tree[name], bytes) << name;
    }

    SCOPED_TRACE("single file");
    const wxString folder = PathOf("saved/");
    WriteBytes(folder + ".qv-partial-DDDDDDDDDDDD", "half a file");
    WriteBytes(folder + ".qv-partial-DDDDDDDDDDD", "not of ours");
    SaveSnapshotTo(job, "a.txt", chain[BackupTypeIncremental], folder + "a.txt");
    EXPECT_EQ(TreeOf(folder), (Tree{{"a.txt", "a"}, {".qv-partial-DDDDDDDDDDD", "not of ours"}}));
}

// A file that a later backup of the chain patched is written once, from its
// rebuilt copy, not first from its older entry: one "File restored" text
// per file, and the writing's progress ends at the point's count.
TEST_F(RestoreWritesTest, EachFileOfAChainIsWrittenOnce)
{
    Job job = ListedJob("Once", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    std::string big = Pattern(8 * kPatchBlockSize + 100, 7);
    WriteBytes(src + "keep.txt", "kept");
    WriteBytes(src + "c.bin", big);
    BackUp(job, BackupTypeFull);
    big[3 * kPatchBlockSize + 5] ^= 0x55;
    WriteBytes(src + "c.bin", big);
    WriteBytes(src + "d.txt", "added");
    std::map<int, wxString> chain;
    std::map<int, std::string> patched;
    chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);
    patched[BackupTypeDifferential] = big;
    big[5 * kPatchBlockSize] ^= 0x55;
    WriteBytes(src + "c.bin", big);
    chain[BackupTypeIncremental] = BackUp(job, BackupTypeIncremental);
    patched[BackupTypeIncremental] = big;

    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        const wxString restored = Restore(job, type, archive);
        EXPECT_TRUE(ReadBytes(restored + "c.bin") == patched[type]);
        std::multiset<wxString> written;
        for (const wxString& line : LogWindowOf(job)->GetLogLines()) {
            if (line.StartsWith("File restored: \""))
                written.insert(line);
        }
        std::multiset<wxString> expected;
        for (const auto& [name, bytes] : TreeOf(restored))
            expected.insert("File restored: \"" + restored + name + "\".");
        EXPECT_EQ(written, expected);

        // The writing's range is the point's count; its progress stays
        // within it and ends there.
        const std::vector<std::string> progress = LogWindowOf(job)->Progress();
        const std::string range = "range " + std::to_string(expected.size());
        const auto start = std::find(progress.begin(), progress.end(), range);
        ASSERT_NE(start, progress.end());
        std::vector<std::string> values;
        for (auto step = start + 1; step != progress.end() && step->rfind("value ", 0) == 0; ++step)
            values.push_back(*step);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.back(), "value " + std::to_string(expected.size()));
        for (const std::string& value : values)
            EXPECT_LE(std::stoul(value.substr(6)), expected.size()) << value;
    }
}

// The folder chosen for a restore may be written into but not read (a drop
// box, mode 0333): every route makes the job's folder there and writes
// every file into it, as into any other folder; a single file is saved
// there too. Permissions do not stop root: the case runs as another user.
TEST_F(RestoreWritesTest, ARestoreIntoAFolderThatMayBeWrittenButNotReadWritesEveryFile)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const Job job = ListedJob("Drop", ComparisonCrc32Checksum);
    MakeChain(job);
    for (const ChainEntry& entry : chain) {
        SCOPED_TRACE(KindOf(entry.type));
        const wxString dropBox = PathOf(wxString("drop box ") + KindOf(entry.type));
        ASSERT_TRUE(wxMkdir(dropBox));
        ASSERT_EQ(::chmod(dropBox.fn_str(), 0333), 0);
        ASSERT_LT(::open(dropBox.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 0) << "the folder may not be read";
        LogWindowOf(job)->Clear();

        const wxString restored = Restore(job, entry.type, entry.archive, dropBox);

        EXPECT_FALSE(LogHasLineWith(job, "could not be written")) << LogWindowOf(job)->GetLogLines().back();
        EXPECT_FALSE(LogHasLineWith(job, "failed"));
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        ExpectSameTree(Restored(restored), entry.expected);
    }

    const wxString dropBox = PathOf("drop box single file");
    ASSERT_TRUE(wxMkdir(dropBox));
    ASSERT_EQ(::chmod(dropBox.fn_str(), 0333), 0);
    const wxString saved = SaveSnapshotTo(job, "new.txt", chain.back().archive, dropBox + "/new.txt");
    EXPECT_EQ(ReadBytes(saved), "new");
}
