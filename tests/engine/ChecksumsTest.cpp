/*
 * Tests the engine's CRC-32 and SHA-1 code and its file helpers against published vectors, zlib's
 * crc32, a bit-at-a-time CRC, and the system's sha1sum. SHA1TestPeer reaches the private
 * bit-length words and the Corrupted flag, so tests can preset counts near 2^32 and 2^64 without
 * hashing that much data. Crc32Of, Sha1Of and DigestHex wrap a single feed, and DigestHex turns a
 * refused Result into the string "refused" so failures compare as text. PatternBytes gives
 * reproducible data, and the file tests write it into TempDirTest's folder. Sparse files reach
 * lengths over 4 GiB without writing their data.
 */
#include "engine/Checksums.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include "engine/OpenedFile.h"
#include "support/TempDirTest.h"

// Reaches the bit-length words, which no real message can bring near 2^64.
class SHA1TestPeer {
public:
    // Splits a 64-bit count into the two 32-bit words, e.g. 0x100000008 gives high 1 and low 8.
    // Only the count changes, not the hashed state, so later digests are checked only for being
    // refused.
    static void SetBitLength(SHA1& sha, uint64_t bits)
    {
        sha.lengthLow = uint32_t(bits);
        sha.lengthHigh = uint32_t(bits >> 32);
    }
    // Reassembles the count as high word shifted up 32, OR the low word.
    static uint64_t BitLength(const SHA1& sha) { return (uint64_t(sha.lengthHigh) << 32) | sha.lengthLow; }
    static bool Corrupted(const SHA1& sha) { return sha.Corrupted; }
};

namespace {

class ChecksumsFileTest : public quorvel::test::TempDirTest {};
// Reads over 4 GiB: run apart from the quick tests.
class ChecksumsSlow : public quorvel::test::TempDirTest {};

const uint8_t* Bytes(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string Crc32Of(const std::string& text)
{
    uint32_t state = 0;
    // State 0 is the fresh state: "" stays "00000000" and "123456789" gives the standard check
    // value. So the preset and inversion happen inside each update, which is what lets updates
    // chain.
    Crc32Update(state, Bytes(text), uint32_t(text.size()));
    return Crc32ToHex(state);
}

std::string DigestHex(SHA1& sha)
{
    uint32_t digest[5];
    // A false Result means the object is corrupted, so "refused" stands in for the digest in every
    // comparison.
    if (!sha.Result(digest))
        return "refused";
    // Forty hex digits and the terminating NUL.
    char text[41];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x", digest[0], digest[1], digest[2], digest[3],
                  digest[4]);
    return text;
}

std::string Sha1Of(const std::string& text)
{
    SHA1 sha;
    sha.Input(Bytes(text), unsigned(text.size()));
    return DigestHex(sha);
}

// Bit-at-a-time CRC-32 straight from the definition (reflected 0xEDB88320,
// register preset to all ones, result inverted).
uint32_t BitwiseCrc32(const std::string& text)
{
    // All ones, XOR each byte into the low end, shift right eight times folding in the polynomial
    // whenever a one bit falls out, invert at the end.
    uint32_t reg = 0xFFFFFFFF;
    for (unsigned char byte : text) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg >> 1) ^ (reg & 1 ? 0xEDB88320u : 0u);
    }
    return ~reg;
}

std::string ZlibCrc32Hex(const std::string& text)
{
    // crc32(0, Z_NULL, 0) gives zlib's initial value, so the result is the complete CRC of the
    // text.
    const uLong crc = ::crc32(::crc32(0, Z_NULL, 0), Bytes(text), uInt(text.size()));
    return Crc32ToHex(uint32_t(crc));
}

// Varied bytes, reproducible from the seed.
std::string PatternBytes(size_t size, uint32_t seed = 12345)
{
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        // A linear congruential step; bits 23 to 30 of the new state become the byte.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 23);
    }
    return bytes;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Digests of the files by the system's sha1sum command, in order.
std::vector<std::string> Sha1sumOf(const std::vector<std::string>& paths)
{
    // -b reads in binary mode; the paths follow in order, so output line i belongs to path i.
    std::string command = "sha1sum -b";
    for (const std::string& path : paths)
        command += " " + ShellQuoted(path);
    std::vector<std::string> digests;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run sha1sum";
        return digests;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe))
        digests.emplace_back(line, 40);
    // pclose is non-zero if sha1sum failed on any file, and the count check keeps the index
    // pairing with paths valid.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(digests.size(), paths.size());
    return digests;
}

std::string Utf8(const wxString& path)
{
    return path.utf8_string();
}

// Makes a file of `size` bytes, all zero, without writing its data.
void MakeSparseFile(const std::string& path, int64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Growing past the end leaves a hole that reads back as zeros, so no data is written.
    EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

// 4294967296 + 1048576 + 77 = 4296015949 bytes; 77 mod 64 is 13, so the SHA-1 input ends in a
// partial block.
constexpr int64_t kOverFourGiB = (int64_t(1) << 32) + (int64_t(1) << 20) + 77;

TEST(Checksums, Crc32StandardVectors)
{
    EXPECT_EQ(Crc32Of(""), "00000000");
    EXPECT_EQ(Crc32Of("abc"), "352441c2");
    EXPECT_EQ(Crc32Of("123456789"), "cbf43926");
    EXPECT_EQ(Crc32Of("The quick brown fox jumps over the lazy dog"), "414fa339");
}

TEST(Checksums, Crc32ToHexKeepsLeadingZerosInLowerCase)
{
    EXPECT_EQ(Crc32ToHex(0), "00000000");
    EXPECT_EQ(Crc32ToHex(0x00ABCDEF), "00abcdef");
    EXPECT_EQ(Crc32ToHex(0xFFFFFFFF), "ffffffff");
    EXPECT_EQ(Crc32ToHex(0x0000000A), "0000000a");
}

TEST(Checksums, Sha1StandardVectors)
{
    EXPECT_EQ(Sha1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Sha1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(Sha1Of(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Checksums, Sha1MillionAsFedInOddPiecesMatchesFipsVector)
{
    const std::string chunk(997, 'a');
    SHA1 sha;
    size_t fed = 0;
    // 997 × 1003 = 999991 bytes are fed in whole chunks, and the final call feeds the last 9
    // bytes.
    for (; fed + chunk.size() <= 1000000; fed += chunk.size())
        sha.Input(Bytes(chunk), unsigned(chunk.size()));
    sha.Input(Bytes(chunk), unsigned(1000000 - fed));
    EXPECT_EQ(DigestHex(sha), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Both checksums must not depend on how the bytes are split across calls:
// every way of cutting the buffer into three pieces (empty ones included)
// gives the single-call result.
TEST(Checksums, SplitFeedingAtEveryBoundaryMatchesOneCall)
{
    using Pieces = std::vector<std::pair<const uint8_t*, unsigned>>;
    const struct {
        const char* name;
        std::function<std::string(const Pieces&)> digest;
    } checksums[] = {
        {"CRC-32",
         [](const Pieces& pieces) {
             uint32_t state = 0;
             for (const auto& piece : pieces)
                 Crc32Update(state, piece.first, piece.second);
             return Crc32ToHex(state);
         }},
        {"SHA-1",
         [](const Pieces& pieces) {
             SHA1 sha;
             for (const auto& piece : pieces)
                 sha.Input(piece.first, piece.second);
             return DigestHex(sha);
         }},
    };
    const std::string text = PatternBytes(301);
    const uint8_t* data = Bytes(text);
    const unsigned size = unsigned(text.size());
    for (const auto& checksum : checksums) {
        SCOPED_TRACE(checksum.name);
        const std::string whole = checksum.digest({{data, size}});
        for (unsigned first = 0; first <= size; ++first) {
            for (unsigned second = first; second <= size; ++second) {
                // The loops give 302 × 303 / 2 = 45753 cuts per checksum, including empty pieces
                // and cuts inside and across the 64-byte SHA-1 blocks of the 301 bytes.
                const Pieces pieces = {{data, first}, {data + first, second - first}, {data + second, size - second}};
                ASSERT_EQ(checksum.digest(pieces), whole) << "cut at " << first << " and " << second;
            }
        }
    }
}

TEST(Checksums, Crc32OfEveryShortLengthMatchesZlibAndBitwiseDefinition)
{
    const std::string bytes = PatternBytes(200, 777);
    for (size_t length = 0; length <= 200; ++length) {
        const std::string text = bytes.substr(0, length);
        const std::string ours = Crc32Of(text);
        EXPECT_EQ(ours, ZlibCrc32Hex(text)) << "length " << length;
        EXPECT_EQ(ours, Crc32ToHex(BitwiseCrc32(text))) << "length " << length;
    }
}

TEST(Checksums, ZeroLengthOrNullInputLeavesCrcStateUnchanged)
{
    const std::string text = "abc";
    const struct {
        const uint8_t* data;
        uint32_t length;
    } cases[] = {{Bytes(text), 0}, {nullptr, 0}, {nullptr, 3}};
    for (const auto& input : cases) {
        // 0x352441c2 is the CRC of "abc" from the vectors above, used as a mid-stream state.
        uint32_t state = 0x352441c2;
        Crc32Update(state, input.data, input.length);
        EXPECT_EQ(state, 0x352441c2u);
        uint32_t fresh = 0;
        Crc32Update(fresh, input.data, input.length);
        EXPECT_EQ(fresh, 0u);
    }
}

TEST(Checksums, ZeroLengthOrNullSha1InputChangesNothing)
{
    SHA1 sha;
    // Only "ab" and "c" count, so the digest must be that of "abc".
    sha.Input(Bytes("ab"), 2);
    sha.Input(Bytes("x"), 0);
    sha.Input(nullptr, 0);
    sha.Input(nullptr, 5);
    sha.Input(Bytes("c"), 1);
    EXPECT_EQ(DigestHex(sha), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Checksums, InputAfterResultCorruptsAndLaterResultIsRefused)
{
    SHA1 sha;
    sha.Input(Bytes("abc"), 3);
    EXPECT_EQ(DigestHex(sha), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The padding is applied once: asking again gives the same digest.
    EXPECT_EQ(DigestHex(sha), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Nothing fed is not input.
    sha.Input(Bytes("d"), 0);
    EXPECT_EQ(DigestHex(sha), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // One real byte after Result sets Corrupted, and every later Result is refused, even after
    // more input.
    sha.Input(Bytes("d"), 1);
    EXPECT_TRUE(SHA1TestPeer::Corrupted(sha));
    EXPECT_EQ(DigestHex(sha), "refused");
    sha.Input(Bytes("e"), 1);
    EXPECT_EQ(DigestHex(sha), "refused");
}

TEST(Checksums, BitLengthCarriesIntoHighWordAndRefusesMessagesOf2To64Bits)
{
    SHA1 carry;
    // 0xFFFFFFF8 bits plus the byte's 8 is exactly 2^32, so the low word wraps to 0 and 1 carries
    // into the high word.
    SHA1TestPeer::SetBitLength(carry, 0xFFFFFFF8u);
    carry.Input(Bytes("a"), 1);
    EXPECT_FALSE(SHA1TestPeer::Corrupted(carry));
    EXPECT_EQ(SHA1TestPeer::BitLength(carry), uint64_t(1) << 32);

    const std::string block = PatternBytes(1000);
    SHA1 bulk;
    // 0xFFFFFF00 is 2^32 − 256, so the 8000 bits of the block cross 2^32 partway through one Input
    // call.
    SHA1TestPeer::SetBitLength(bulk, 0xFFFFFF00u);
    bulk.Input(Bytes(block), unsigned(block.size()));
    EXPECT_EQ(SHA1TestPeer::BitLength(bulk), uint64_t(0xFFFFFF00u) + 8000u);

    // The largest count that fits is 2^64 - 8 bits: one more byte is refused.
    SHA1 full;
    // 2^64 − 16 plus one byte is 2^64 − 8, which still fits; the next byte would reach 2^64.
    SHA1TestPeer::SetBitLength(full, ~uint64_t(0) - 15);
    full.Input(Bytes("a"), 1);
    EXPECT_FALSE(SHA1TestPeer::Corrupted(full));
    full.Input(Bytes("b"), 1);
    EXPECT_TRUE(SHA1TestPeer::Corrupted(full));
    EXPECT_EQ(DigestHex(full), "refused");

    // 2^64 - 8000 bits so far: 999 more bytes fit, 1000 do not.
    const uint64_t nearlyFull = ~uint64_t(0) - 8000 + 1;
    SHA1 fitsInBulk;
    SHA1TestPeer::SetBitLength(fitsInBulk, nearlyFull);
    fitsInBulk.Input(Bytes(block), 999);
    EXPECT_FALSE(SHA1TestPeer::Corrupted(fitsInBulk));
    SHA1 overflowInBulk;
    SHA1TestPeer::SetBitLength(overflowInBulk, nearlyFull);
    overflowInBulk.Input(Bytes(block), 1000);
    EXPECT_TRUE(SHA1TestPeer::Corrupted(overflowInBulk));
    EXPECT_EQ(DigestHex(overflowInBulk), "refused");
}

// Lengths around both padding branches (last block holding 55, 56, 63, 64
// bytes ...) and over whole blocks, against the system's sha1sum.
TEST_F(ChecksumsFileTest, Sha1OfShortLengthsMatchesSha1sum)
{
    const std::string bytes = PatternBytes(200, 4242);
    std::vector<size_t> lengths;
    for (size_t length = 0; length <= 70; ++length)
        lengths.push_back(length);
    for (size_t length : {119, 120, 127, 128, 129, 183, 184, 192, 200})
        lengths.push_back(length);

    std::vector<std::string> paths;
    for (size_t length : lengths)
        paths.push_back(Utf8(WriteFile("len" + std::to_string(length), bytes.substr(0, length))));
    const std::vector<std::string> expected = Sha1sumOf(paths);
    ASSERT_EQ(expected.size(), lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(Sha1Of(bytes.substr(0, lengths[i])), expected[i]) << "length " << lengths[i];
        EXPECT_EQ(FileSha1Hex(paths[i]), expected[i]) << "length " << lengths[i];
    }
}

TEST_F(ChecksumsFileTest, FileSha1HexOfMultiChunkFileMatchesSha1sum)
{
    // Over three read chunks, ending in a partial block.
    const std::string path = Utf8(WriteFile("big.bin", PatternBytes((3 << 20) + 12345, 99)));
    const std::vector<std::string> expected = Sha1sumOf({path});
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(FileSha1Hex(path), expected[0]);
}

TEST_F(ChecksumsFileTest, FileSha1HexOfSpecialPaths)
{
    // An empty path gives an empty string, unlike a missing file, which gives kSha1ErrorText.
    EXPECT_EQ(FileSha1Hex(""), "");
    EXPECT_EQ(FileSha1Hex(Utf8(WriteFile("empty", ""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(FileSha1Hex(Utf8(PathOf("missing"))), kSha1ErrorText);
    EXPECT_EQ(FileSha1Hex(Utf8(PathOf("missing/below"))), kSha1ErrorText);
    // A folder opens but cannot be read: a read error, never a digest.
    EXPECT_EQ(FileSha1Hex(Utf8(Root())), kSha1ErrorText);
    EXPECT_STREQ(kSha1ErrorText, "Error: Could not calculate hash.");
}

TEST_F(ChecksumsFileTest, FileSha1HexOfUnicodeNamedFile)
{
    const wxString path = WriteFile(wxString::FromUTF8("r\xC3\xA9sum\xC3\xA9 \xE2\x82\xAC.txt"), "abc");
    EXPECT_EQ(FileSha1Hex(Utf8(path)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

// Bytes added to a file after it was opened wait for the next reading: the
// checksums are those of the bytes it held when opened, read in one piece
// or in several.
TEST_F(ChecksumsFileTest, ChecksumsOfAnOpenedFileStopAtTheLengthItHadWhenOpened)
{
    const std::string added = PatternBytes(4096, 8);
    // Empty, tiny and just over 1 MiB files, each read in 5-byte pieces and in 64 KiB pieces.
    for (const size_t length : {size_t(0), size_t(3), (size_t(1) << 20) + 5}) {
        const std::string original = PatternBytes(length, 7);
        for (const size_t piece : {size_t(5), size_t(1) << 16}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", pieces of " + std::to_string(piece));
            const std::string path = Utf8(WriteFile("growing", original));
            OpenedFile forCrc(path);
            OpenedFile forSha1(path);
            // The temporary stream appends 4096 bytes and closes at the end of the statement,
            // after both opens, so the bytes are on disk before hashing.
            std::ofstream(path, std::ios::app | std::ios::binary) << added;

            std::vector<uint8_t> buffer(piece);
            // Seeded with 1, so matching zlib's CRC of the original requires OpenedFileCrc32 to
            // compute the whole value rather than continue from the one passed in.
            uint32_t crc = 1;
            EXPECT_TRUE(OpenedFileCrc32(forCrc, buffer, crc));
            EXPECT_EQ(Crc32ToHex(crc), ZlibCrc32Hex(original));
            EXPECT_EQ(FileSha1Hex(forSha1), Sha1Of(original));
        }
    }
}

TEST_F(ChecksumsFileTest, FileLengthIsSixtyFourBits)
{
    // −1 for a missing file, so the return type is signed.
    EXPECT_EQ(FileLength(Utf8(PathOf("missing"))), -1);
    EXPECT_EQ(FileLength(Utf8(WriteFile("empty", ""))), 0);
    EXPECT_EQ(FileLength(Utf8(WriteFile("three", "abc"))), 3);

    // Sparse, so nothing is written or read.
    const std::string sparse = Utf8(PathOf("sparse"));
    MakeSparseFile(sparse, kOverFourGiB);
    EXPECT_EQ(FileLength(sparse), kOverFourGiB);
}

TEST_F(ChecksumsSlow, FileSha1HexOfFileOverFourGiBMatchesSha1sum)
{
    const std::string path = Utf8(PathOf("sparse"));
    MakeSparseFile(path, kOverFourGiB);
    // A few non-zero bytes beyond 4 GiB, which a 32-bit length would never reach.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // "tail" lands at byte offsets 4296015939 to 4296015942, all above 2^32, so a digest that
    // ignored data past 32 bits would differ.
    EXPECT_EQ(::pwrite(fd, "tail", 4, off_t(kOverFourGiB - 10)), 4);
    ::close(fd);

    // sha1sum reads every byte of the sparse file, holes included, which is what makes this test
    // slow.
    const std::vector<std::string> expected = Sha1sumOf({path});
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(FileSha1Hex(path), expected[0]);
}

}  // namespace
