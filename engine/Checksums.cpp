/*
 * Computes a running CRC-32 through zlib, and SHA-1 through a block compressor of its own. The
 * SHA1 class gathers input in a 64-byte buffer and hands full blocks to CompressBlocks. It counts
 * the message length in bits as two 32-bit words and pads the last block the first time Result is
 * called. The file helpers read an OpenedFile in chunks and feed one of these. FileSha1Hex formats
 * the five digest words as 40 hexadecimal digits and reports failures with kSha1ErrorText.
 */
#include "engine/Checksums.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <zlib.h>

#include "engine/OpenedFile.h"

// Returned by FileSha1Hex in place of a digest; a digest is always exactly 40 hexadecimal digits,
// so the two cannot be confused.
const char* const kSha1ErrorText = "Error: Could not calculate hash.";

void Crc32Update(uint32_t& state, const uint8_t* data, uint32_t length)
{
    // zlib keeps the finished CRC between calls as we do, but a null buffer
    // makes it return its initial value 0, so nothing is fed at all then.
    if (length == 0 || data == nullptr)
        return;
    // crc32 takes the previous finished CRC as its seed, so feeding "ab" then "c" gives the same
    // value as feeding "abc" at once.
    state = static_cast<uint32_t>(::crc32(state, data, length));
}

std::string Crc32ToHex(uint32_t state)
{
    // Eight digits plus the terminating NUL; %08x pads, so a CRC of 0x1f prints as 0000001f.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(state));
    return text;
}

bool OpenedFileCrc32(OpenedFile& file, std::vector<uint8_t>& buffer, uint32_t& crc,
                     const std::atomic<bool>* stopping)
{
    // A null flag means the loop can only end at end of file or on a read error.
    const auto stopped = [stopping] { return stopping && *stopping; };
    uint32_t state = 0;
    while (!stopped()) {
        const ssize_t got = file.Read(buffer.data(), buffer.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        Crc32Update(state, buffer.data(), static_cast<uint32_t>(got));
    }
    // The partial CRC is stored even when a stop ends the loop, but the false return tells the
    // caller not to use it.
    crc = state;
    // Checked again because the flag may have turned true after the last read reached end of file.
    return !stopped();
}

namespace {

// Starting hash words, copied into H by the constructor.
constexpr uint32_t kInitialH[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
constexpr int kSha1BlockSize = 64;
// Byte offset of the 8-byte big-endian bit length in the final padded block, 64 - 8.
constexpr int kLengthOffset = 56;

inline uint32_t Rotl(uint32_t value, int bits)
{
    // bits must be 1 to 31 for both shifts to be defined; the callers use only 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadBigEndian(const uint8_t* bytes)
{
    // Message words are read most significant byte first, so bytes 01 02 03 04 load as 0x01020304
    // on any host.
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
        | uint32_t(bytes[3]);
}

inline void StoreBigEndian(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value >> 24);
    bytes[1] = uint8_t(value >> 16);
    bytes[2] = uint8_t(value >> 8);
    bytes[3] = uint8_t(value);
}

// The round functions. Choose and majority are written in forms whose parts
// can be added separately, which shortens the dependency chain of a round.
inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) { return d ^ (b & (c ^ d)); }
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) { return b ^ c ^ d; }
// The two parts share no set bit: b&c needs b and c equal, and d&(b^c) needs them different. Their
// sum therefore equals the usual OR form of majority.
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) { return (b & c) + (d & (b ^ c)); }

constexpr uint32_t kK1 = 0x5A827999;
constexpr uint32_t kK2 = 0x6ED9EBA1;
constexpr uint32_t kK3 = 0x8F1BBCDC;
constexpr uint32_t kK4 = 0xCA62C1D6;

// The message schedule kept as a ring of the last 16 words: W[t] replaces
// W[t-16] in place.
inline uint32_t NextWord(uint32_t* w, int t)
{
    // With t & 15 as the slot of W[t-16], the slots (t+13), (t+8) and (t+2) mod 16 hold W[t-3],
    // W[t-8] and W[t-14]; for t = 16 they are slots 13, 8, 2 and 0.
    const uint32_t next = Rotl(w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15], 1);
    w[t & 15] = next;
    return next;
}

// One round, with the five working words renamed by the caller instead of
// moved: e takes the new value and b its rotation.
#define QV_SHA1_ROUND(f, k, a, b, c, d, e, word) \
    do { \
        e += Rotl(a, 5) + f(b, c, d) + (k) + (word); \
        b = Rotl(b, 30); \
    } while (0)

// Rounds t to t+4 on the loaded words. After five renamings the roles of a to e are back where
// they started, so each group begins in the same order.
#define QV_SHA1_FIVE_LOADED(t) \
    QV_SHA1_ROUND(Choose, kK1, a, b, c, d, e, w[(t) + 0]); \
    QV_SHA1_ROUND(Choose, kK1, e, a, b, c, d, w[(t) + 1]); \
    QV_SHA1_ROUND(Choose, kK1, d, e, a, b, c, w[(t) + 2]); \
    QV_SHA1_ROUND(Choose, kK1, c, d, e, a, b, w[(t) + 3]); \
    QV_SHA1_ROUND(Choose, kK1, b, c, d, e, a, w[(t) + 4])

// Rounds t to t+4 on words expanded on the fly; t must be at least 16, so NextWord overwrites only
// words already used.
#define QV_SHA1_FIVE(f, k, t) \
    QV_SHA1_ROUND(f, k, a, b, c, d, e, NextWord(w, (t) + 0)); \
    QV_SHA1_ROUND(f, k, e, a, b, c, d, NextWord(w, (t) + 1)); \
    QV_SHA1_ROUND(f, k, d, e, a, b, c, NextWord(w, (t) + 2)); \
    QV_SHA1_ROUND(f, k, c, d, e, a, b, NextWord(w, (t) + 3)); \
    QV_SHA1_ROUND(f, k, b, c, d, e, a, NextWord(w, (t) + 4))

// FIPS 180-1 compression of `count` consecutive 64-byte blocks into `h`.
void CompressBlocks(uint32_t h[5], const uint8_t* blocks, size_t count)
{
    // The working words carry over from block to block and H is written once at the end, so a
    // count of 0 leaves H unchanged.
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (; count > 0; --count, blocks += kSha1BlockSize) {
        uint32_t w[16];
        for (int i = 0; i < 16; ++i)
            w[i] = LoadBigEndian(blocks + 4 * i);
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d, e0 = e;

        // Rounds 0 to 15 use the 16 loaded words; round 15 begins a new group of five and so uses
        // the starting order of a to e.
        QV_SHA1_FIVE_LOADED(0);
        QV_SHA1_FIVE_LOADED(5);
        QV_SHA1_FIVE_LOADED(10);
        QV_SHA1_ROUND(Choose, kK1, a, b, c, d, e, w[15]);
        QV_SHA1_ROUND(Choose, kK1, e, a, b, c, d, NextWord(w, 16));
        QV_SHA1_ROUND(Choose, kK1, d, e, a, b, c, NextWord(w, 17));
        QV_SHA1_ROUND(Choose, kK1, c, d, e, a, b, NextWord(w, 18));
        QV_SHA1_ROUND(Choose, kK1, b, c, d, e, a, NextWord(w, 19));

        QV_SHA1_FIVE(Parity, kK2, 20);
        QV_SHA1_FIVE(Parity, kK2, 25);
        QV_SHA1_FIVE(Parity, kK2, 30);
        QV_SHA1_FIVE(Parity, kK2, 35);

        QV_SHA1_FIVE(Majority, kK3, 40);
        QV_SHA1_FIVE(Majority, kK3, 45);
        QV_SHA1_FIVE(Majority, kK3, 50);
        QV_SHA1_FIVE(Majority, kK3, 55);

        QV_SHA1_FIVE(Parity, kK4, 60);
        QV_SHA1_FIVE(Parity, kK4, 65);
        QV_SHA1_FIVE(Parity, kK4, 70);
        QV_SHA1_FIVE(Parity, kK4, 75);

        // Adding the block's starting state gives the chained value that the next block starts
        // from.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
        e += e0;
    }
    h[0] = a;
    h[1] = b;
    h[2] = c;
    h[3] = d;
    h[4] = e;
}

#undef QV_SHA1_FIVE
#undef QV_SHA1_FIVE_LOADED
#undef QV_SHA1_ROUND

}  // namespace

SHA1::SHA1()
    : lengthLow(0), lengthHigh(0), messageBlock(), messageBlockIndex(0), Computed(false),
      Corrupted(false)
{
    std::memcpy(H, kInitialH, sizeof H);
}

void SHA1::Input(const uint8_t* data, unsigned length)
{
    // An empty or null input is ignored even after Result, so it does not mark the digest
    // corrupted.
    if (length == 0 || data == nullptr)
        return;
    if (Computed || Corrupted) {
        Corrupted = true;
        return;
    }
    // The length is counted first, so an input that would overflow the 64-bit bit count is refused
    // whole and none of its bytes enter the hash.
    AddLength(length);
    if (Corrupted)
        return;

    // A partly filled block is topped up first. Example: with 60 bytes buffered and 200 given, 4
    // complete the block; of the 196 left, 192 are three whole blocks and 4 are buffered.
    if (messageBlockIndex > 0) {
        const unsigned room = unsigned(kSha1BlockSize - messageBlockIndex);
        const unsigned taken = length < room ? length : room;
        std::memcpy(messageBlock + messageBlockIndex, data, taken);
        messageBlockIndex += int32_t(taken);
        data += taken;
        length -= taken;
        if (messageBlockIndex < kSha1BlockSize)
            return;
        ProcessMessageBlock();
    }
    // Whole blocks are compressed straight from the caller's bytes.
    const unsigned wholeBlocks = length / kSha1BlockSize;
    if (wholeBlocks > 0) {
        CompressBlocks(H, data, wholeBlocks);
        data += size_t(wholeBlocks) * kSha1BlockSize;
        length -= wholeBlocks * kSha1BlockSize;
    }
    // The remainder is under 64 bytes, so messageBlockIndex stays below 64 between calls, which
    // PadMessage relies on.
    std::memcpy(messageBlock, data, length);
    messageBlockIndex = int32_t(length);
}

bool SHA1::Result(uint32_t digest[5])
{
    if (Corrupted)
        return false;
    // Padding runs once; later calls return the same digest.
    if (!Computed) {
        PadMessage();
        Computed = true;
    }
    std::memcpy(digest, H, sizeof H);
    return true;
}

void SHA1::ProcessMessageBlock()
{
    ProcessBlock(messageBlock);
    messageBlockIndex = 0;
}

void SHA1::ProcessBlock(const uint8_t* block)
{
    CompressBlocks(H, block, 1);
}

void SHA1::PadMessage()
{
    // Fewer than 64 bytes are buffered on entry, so the 0x80 marker always fits.
    messageBlock[messageBlockIndex++] = 0x80;
    // With 56 or more bytes before the marker, the length no longer fits. The block is zero-filled
    // and compressed, and the length then goes into a block of zeros. With 55 bytes, the marker
    // lands at 55 and the length follows directly.
    if (messageBlockIndex > kLengthOffset) {
        std::memset(messageBlock + messageBlockIndex, 0, size_t(kSha1BlockSize - messageBlockIndex));
        ProcessMessageBlock();
    }
    std::memset(messageBlock + messageBlockIndex, 0, size_t(kLengthOffset - messageBlockIndex));
    StoreBigEndian(messageBlock + kLengthOffset, lengthHigh);
    StoreBigEndian(messageBlock + kLengthOffset + 4, lengthLow);
    ProcessMessageBlock();
}

// Adds the bytes to the 64-bit bit count; a message of 2^64 bits or more
// cannot be hashed and is refused.
void SHA1::AddLength(uint64_t bytes)
{
    // Shifting bitsLeft down, rather than multiplying bytes by 8, keeps the test itself from
    // overflowing. Example: before = 2^64 - 16 bits leaves 15; 15 >> 3 = 1, so one more byte is
    // accepted and two are refused.
    const uint64_t before = (uint64_t(lengthHigh) << 32) | lengthLow;
    const uint64_t bitsLeft = ~before;  // 2^64 - 1 - before
    if (bytes > (bitsLeft >> 3)) {
        Corrupted = true;
        return;
    }
    const uint64_t after = before + bytes * 8;
    lengthLow = uint32_t(after);
    lengthHigh = uint32_t(after >> 32);
}

namespace {

// A 1 MiB read chunk, small enough that each chunk length fits the unsigned length of SHA1::Input.
constexpr size_t kSha1ReadChunk = 1 << 20;

std::string DigestToHex(const uint32_t digest[5])
{
    // Five words of eight digits plus the terminating NUL.
    char text[41];
    std::snprintf(text, sizeof text, "%08x%08x%08x%08x%08x", static_cast<unsigned>(digest[0]),
                  static_cast<unsigned>(digest[1]), static_cast<unsigned>(digest[2]),
                  static_cast<unsigned>(digest[3]), static_cast<unsigned>(digest[4]));
    return text;
}

}  // namespace

int64_t FileLength(const std::string& path)
{
    const OpenedFile file(path);
    return file.IsOpen() ? static_cast<int64_t>(file.Length()) : -1;
}

std::string FileSha1Hex(const std::string& path)
{
    // An empty path gives an empty string, which differs from the error text.
    if (path.empty())
        return std::string();
    OpenedFile file(path);
    return FileSha1Hex(file);
}

std::string FileSha1Hex(OpenedFile& file)
{
    if (!file.IsOpen())
        return kSha1ErrorText;

    // Allocated without throwing, so a failed allocation gives the error text instead of an
    // exception.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kSha1ReadChunk]);
    if (!buffer)
        return kSha1ErrorText;
    SHA1 sha;
    for (;;) {
        const ssize_t got = file.Read(buffer.get(), kSha1ReadChunk);
        if (got < 0)
            return kSha1ErrorText;
        if (got == 0)
            break;
        sha.Input(buffer.get(), static_cast<unsigned>(got));
    }
    uint32_t digest[5];
    // Result fails only when input was refused for its length; that case gives an empty string
    // rather than the error text.
    if (!sha.Result(digest))
        return std::string();
    return DigestToHex(digest);
}
