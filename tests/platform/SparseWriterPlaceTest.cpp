// Files whose data come in pieces out of order, each written where it lies
// in the file: the bytes read back are exactly those placed, and a block
// that no piece gives anything but zero bytes takes no room on the disk,
// whether its zeros came as data, in parts from two pieces, or were only
// placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/ConfinedFiles.h"
#include "platform/SparseWriter.h"
#include "support/SparseFiles.h"
#include "support/TempDirTest.h"

#include "SparseShapes.h"

namespace {

using quorvel::test::AllocatedBytes;
using quorvel::test::BytesInDataRegions;
using quorvel::test::BytesOfDataBlocks;
using quorvel::test::SparseShape;
using quorvel::test::SparseShapes;

constexpr size_t kBlock = platform::SparseWriter::kBlock;

class SparseWriterPlaceTest : public quorvel::test::TempDirTest {};

struct Piece {
    uint64_t offset = 0;
    size_t size = 0;
};

// `size` bytes cut into pieces of `length`, given backwards, or every other
// piece forwards and then the rest backwards.
std::vector<Piece> Cut(size_t size, size_t length, bool backwards)
{
    std::vector<Piece> pieces;
    for (size_t at = 0; at < size; at += length)
        pieces.push_back({at, std::min(length, size - at)});
    if (backwards) {
        std::reverse(pieces.begin(), pieces.end());
        return pieces;
    }
    std::vector<Piece> order;
    for (size_t i = 0; i < pieces.size(); i += 2)
        order.push_back(pieces[i]);
    for (size_t i = pieces.size(); i-- > 0;) {
        if (i % 2 == 1)
            order.push_back(pieces[i]);
    }
    return order;
}

bool IsZero(const std::string& bytes, const Piece& piece)
{
    return std::all_of(bytes.begin() + static_cast<long>(piece.offset),
                       bytes.begin() + static_cast<long>(piece.offset + piece.size), [](char c) { return c == 0; });
}

}  // namespace

// Every case is cut into pieces of several lengths (that end inside a
// block, or span several), placed backwards and interleaved, through the
// writer alone and through a new confined file; the pieces of zero bytes
// either given as data or only placed as zeros.
TEST_F(SparseWriterPlaceTest, PiecesPlacedInAnyOrderGiveTheBytesAndZeroBlocksTakeNoRoom)
{
    const std::vector<SparseShape> cases = SparseShapes();
    // A piece of kBlock + 1000 bytes ends inside a block: each block of a
    // hole is then given by two pieces, in parts.
    const std::vector<size_t> lengths = {kBlock + 1000, 256 * 1024 + 3, 1000};
    int n = 0;
    for (const SparseShape& c : cases) {
        for (const size_t length : lengths) {
            for (const bool backwards : {true, false}) {
                for (const bool zerosAsData : {true, false}) {
                    const bool confined = n % 2 == 1;
                    SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(length) +
                                 (backwards ? ", backwards" : ", interleaved") +
                                 (zerosAsData ? ", zeros as data" : ", zeros placed") +
                                 (confined ? ", confined" : ", writer alone"));
                    const wxString name = wxString::Format("file%d", ++n);
                    const auto place = [&](auto& out) {
                        bool placed = true;
                        for (const Piece& piece : Cut(c.bytes.size(), length, backwards)) {
                            placed = (!zerosAsData && IsZero(c.bytes, piece)
                                          ? out.PlaceZeros(piece.offset, piece.size)
                                          : out.Place(piece.offset, c.bytes.data() + piece.offset, piece.size)) &&
                                     placed;
                        }
                        return placed;
                    };
                    bool wrote = true;
                    if (confined) {
                        platform::ConfinedFolder folder;
                        ASSERT_EQ(platform::ConfinedFolder::Open(Root(), {}, 0777, folder),
                                  platform::ConfinedResult::Ok);
                        platform::ConfinedNewFile file(folder, name);
                        wrote = place(file) && file.Commit();
                    } else {
                        const int fd = ::open(PathOf(name).fn_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                        ASSERT_GE(fd, 0);
                        platform::SparseWriter writer(fd);
                        wrote = place(writer);
                        EXPECT_EQ(writer.Length(), c.bytes.size());
                        wrote = writer.Finish() && wrote;
                        ::close(fd);
                    }
                    ASSERT_TRUE(wrote);
                    const std::string written = quorvel::test::ReadBytes(PathOf(name));
                    EXPECT_TRUE(written == c.bytes) << written.size() << " bytes, expected " << c.bytes.size();
                    if (c.sparse) {
                        EXPECT_LT(AllocatedBytes(PathOf(name)), 256u * 1024) << "the hole took room";
                    }
                    // Not one zero block more: each piece is cut where the
                    // file's blocks begin, not where the piece begins.
                    EXPECT_LE(BytesInDataRegions(PathOf(name)), BytesOfDataBlocks(c.bytes));
                    if (HasFailure())
                        return;
                }
            }
        }
    }
}

// A placing writer fails as an appending one does: for the reason of the
// first failure, also for every later call, and after the end.
TEST_F(SparseWriterPlaceTest, AFailureToPlaceSaysWhyAndIsNotForgotten)
{
    const int fd = ::open(PathOf("read-only").fn_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    platform::SparseWriter writer(fd);
    const std::string bytes = quorvel::test::NonZeroData(100, 9);
    for (int attempt = 0; attempt < 2; ++attempt) {
        errno = 0;
        EXPECT_FALSE(writer.Place(kBlock, bytes.data(), bytes.size()));
        EXPECT_EQ(errno, EBADF);
    }
    errno = 0;
    EXPECT_FALSE(writer.PlaceZeros(0, 10));
    EXPECT_EQ(errno, EBADF);
    EXPECT_FALSE(writer.Finish());
    ::close(fd);

    const int written = ::open(PathOf("finished").fn_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(written, 0);
    platform::SparseWriter finished(written);
    EXPECT_TRUE(finished.Place(0, bytes.data(), bytes.size()));
    EXPECT_TRUE(finished.Finish());
    errno = 0;
    EXPECT_FALSE(finished.Place(100, bytes.data(), bytes.size()));
    EXPECT_EQ(errno, EINVAL);
    ::close(written);
    EXPECT_EQ(quorvel::test::ReadBytes(PathOf("finished")), bytes);
}
