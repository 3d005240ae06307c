// Files written back with their runs of zero blocks left as holes: the
// bytes read back are exactly those written, whatever the pieces they came
// in, and the holes take no room on the disk.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "platform/ConfinedFiles.h"
#include "platform/SparseWriter.h"
#include "support/StoppedCalls.h"
#include "support/TempDirTest.h"

#include "SparseShapes.h"

namespace {

using quorvel::test::SparseShape;
using quorvel::test::SparseShapes;

constexpr size_t kBlock = platform::SparseWriter::kBlock;

class SparseWriterTest : public quorvel::test::TempDirTest {};

struct Written {
    std::string bytes;
    uint64_t allocated = 0;
};

Written StatOf(const wxString& path)
{
    Written written;
    written.bytes = quorvel::test::ReadBytes(path);
    struct stat info {};
    if (::stat(path.fn_str(), &info) == 0)
        written.allocated = static_cast<uint64_t>(info.st_blocks) * 512;
    return written;
}

}  // namespace

// Every case is written in pieces of several sizes (whole blocks, pieces
// that end inside a block, single bytes at the edges), through the writer
// alone and through a new confined file, and with its runs of zero bytes
// told as such (WriteZeros) between its other bytes.
TEST_F(SparseWriterTest, TheBytesComeBackExactlyAndRunsOfZeroBlocksTakeNoRoom)
{
    const std::vector<SparseShape> cases = SparseShapes();
    const std::vector<size_t> pieces = {256 * 1024, 1000, 1, 3 * kBlock + 5};
    const auto ExpectWrittenAs = [this](const wxString& name, const SparseShape& c) {
        const Written written = StatOf(PathOf(name));
        EXPECT_TRUE(written.bytes == c.bytes) << written.bytes.size() << " bytes, expected " << c.bytes.size();
        if (c.sparse) {
            EXPECT_LT(written.allocated, 256u * 1024) << "the hole took room";
        }
    };
    int n = 0;
    for (const SparseShape& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", zeros told");
        const wxString name = wxString::Format("file%d", ++n);
        const int fd = ::open(PathOf(name).fn_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        platform::SparseWriter writer(fd);
        bool wrote = true;
        for (size_t at = 0; at < c.bytes.size();) {
            const bool zero = c.bytes[at] == '\0';
            size_t end = at;
            while (end < c.bytes.size() && (c.bytes[end] == '\0') == zero)
                ++end;
            wrote = (zero ? writer.WriteZeros(end - at) : writer.Write(c.bytes.data() + at, end - at)) && wrote;
            at = end;
        }
        EXPECT_EQ(writer.Length(), c.bytes.size());
        wrote = writer.Finish() && wrote;
        ::close(fd);
        ASSERT_TRUE(wrote);
        ExpectWrittenAs(name, c);
    }
    for (const SparseShape& c : cases) {
        for (const size_t piece : pieces) {
            for (const bool confined : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece) +
                             (confined ? ", confined" : ", writer alone"));
                const wxString name = wxString::Format("file%d", ++n);
                bool wrote = true;
                if (confined) {
                    platform::ConfinedFolder folder;
                    ASSERT_EQ(platform::ConfinedFolder::Open(Root(), {}, 0777, folder), platform::ConfinedResult::Ok);
                    platform::ConfinedNewFile file(folder, name);
                    for (size_t at = 0; at < c.bytes.size(); at += piece)
                        wrote = file.Write(c.bytes.data() + at, std::min(piece, c.bytes.size() - at)) && wrote;
                    wrote = file.Commit() && wrote;
                } else {
                    const int fd = ::open(PathOf(name).fn_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                    ASSERT_GE(fd, 0);
                    platform::SparseWriter writer(fd);
                    for (size_t at = 0; at < c.bytes.size(); at += piece)
                        wrote = writer.Write(c.bytes.data() + at, std::min(piece, c.bytes.size() - at)) && wrote;
                    EXPECT_EQ(writer.Length(), c.bytes.size());
                    wrote = writer.Finish() && wrote;
                    ::close(fd);
                }
                ASSERT_TRUE(wrote);
                ExpectWrittenAs(name, c);
            }
        }
    }
}

// A failure is never forgotten: the bytes held back for the last block are
// written only at the end, and a file whose last bytes could not be written
// never takes its name.
TEST_F(SparseWriterTest, AFailureToWriteSaysWhyAndIsNotForgotten)
{
    const int fd = ::open(PathOf("read-only").fn_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    platform::SparseWriter writer(fd);
    const std::string bytes = quorvel::test::NonZeroData(100, 9);
    EXPECT_TRUE(writer.Write(bytes.data(), bytes.size())) << "held back";
    for (int attempt = 0; attempt < 2; ++attempt) {
        errno = 0;
        EXPECT_FALSE(writer.Finish());
        EXPECT_EQ(errno, EBADF);
    }
    EXPECT_FALSE(writer.Write(bytes.data(), bytes.size()));
    ::close(fd);

    // Files may not grow beyond 50 bytes: the last bytes fail when the
    // file's stamp is set, and again when it takes its name.
    signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    small.rlim_cur = 50;
    platform::ConfinedFolder folder;
    ASSERT_EQ(platform::ConfinedFolder::Open(Root(), {}, 0777, folder), platform::ConfinedResult::Ok);
    platform::ConfinedNewFile file(folder, "too-large.txt");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool wrote = file.Write(bytes.data(), bytes.size());
    platform::FileStamp stamp;
    stamp.mode = S_IFREG | 0644;
    stamp.modified = 1234567891;
    const bool stamped = file.SetStamp(stamp);
    const bool committed = file.Commit();
    setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_TRUE(wrote);
    EXPECT_FALSE(stamped);
    EXPECT_FALSE(committed);
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_FALSE(wxFileExists(PathOf("too-large.txt")));
}

// A disk that fails one write in the middle of a file's data while the
// writes after it succeed: the call that gave those data fails for the
// disk's reason, and so does every later one, so that a confined file never
// takes its name. The data hold two runs of blocks with a run of zero
// blocks between them, so that the failing write of the first run has
// another after it, which succeeds.
TEST_F(SparseWriterTest, AWriteThatFailsOnceInTheMiddleOfTheDataFailsTheFile)
{
    const std::string bytes = quorvel::test::NonZeroData(2 * kBlock + 10, 1) + std::string(3 * kBlock - 10, '\0') +
                              quorvel::test::NonZeroData(2 * kBlock, 2);
    enum class Route { Place, PlaceAfterABlock, Write };
    const struct {
        const char* what;
        Route route;
        bool confined;
    } cases[] = {
        {"placed by the writer", Route::Place, false},
        {"placed in a confined file", Route::Place, true},
        {"placed after a block, by the writer", Route::PlaceAfterABlock, false},
        {"placed after a block, in a confined file", Route::PlaceAfterABlock, true},
        {"appended by the writer", Route::Write, false},
        {"appended to a confined file", Route::Write, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString name = wxString::Format("failing%d", ++n);
        // What the file's writer saw, taken on the thread that wrote.
        bool gave = true;
        int reason = 0;
        bool later = true;
        bool finished = true;
        const auto give = [&](auto& out) {
            errno = 0;
            if (c.route == Route::Write)
                gave = out.Write(bytes.data(), bytes.size());
            else if (c.route == Route::Place)
                gave = out.Place(0, bytes.data(), bytes.size());
            else
                gave = out.Place(kBlock, bytes.data() + kBlock, bytes.size() - kBlock);
            reason = errno;
            later = c.route == Route::PlaceAfterABlock ? out.Place(0, bytes.data(), kBlock) : out.WriteZeros(10);
        };
        const auto write = [&] {
            if (c.confined) {
                platform::ConfinedFolder folder;
                ASSERT_EQ(platform::ConfinedFolder::Open(Root(), {}, 0777, folder), platform::ConfinedResult::Ok);
                platform::ConfinedNewFile file(folder, name);
                give(file);
                finished = file.Commit();
                reason = file.Error();
            } else {
                const int fd = ::open(PathOf(name).fn_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                ASSERT_GE(fd, 0);
                platform::SparseWriter writer(fd);
                give(writer);
                finished = writer.Finish();
                ::close(fd);
            }
        };
        int writes = 0;
        const std::string folder = quorvel::test::RealPathOf(Root().utf8_string()) + "/";
        const auto failFirstWrite = [&](const quorvel::test::StoppedCall& call) {
            if (quorvel::test::PathOfDescriptor(call.Descriptor()).rfind(folder, 0) != 0)
                return 0;
            return ++writes == 1 ? EIO : 0;
        };
        ASSERT_EQ(quorvel::test::RunWithStoppedCalls(quorvel::test::WriteCalls(), failFirstWrite, write), "");

        EXPECT_GE(writes, 1);
        EXPECT_FALSE(gave);
        EXPECT_EQ(reason, EIO);
        EXPECT_FALSE(later) << "the failure was forgotten";
        EXPECT_FALSE(finished);
        if (c.confined) {
            EXPECT_FALSE(wxFileExists(PathOf(name)));
        }
    }
}
