#pragma once

// The two checksums of the program: the CRC-32 of zip archives and SHA-1.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class OpenedFile;

// Folds `length` bytes into `state`, which always holds the finished CRC-32
// of everything fed so far (0 for nothing). A length of 0 changes nothing.
void Crc32Update(uint32_t& state, const uint8_t* data, uint32_t length);

// Eight lower-case hexadecimal digits, leading zeros kept.
std::string Crc32ToHex(uint32_t state);

// The CRC-32 of what is left to read of `file` (as far as its length when
// opened), read through `buffer` (not empty). False when the file is not
// open, on a read error, or when `stopping` turns true between two reads.
bool OpenedFileCrc32(OpenedFile& file, std::vector<uint8_t>& buffer, uint32_t& crc,
                     const std::atomic<bool>* stopping = nullptr);

// SHA-1 (FIPS 180-1) of a message fed in pieces.
class SHA1 {
public:
    SHA1();
    virtual ~SHA1() = default;

    // Appends bytes to the message; input after Result() corrupts the digest.
    void Input(const uint8_t* data, unsigned length);
    // The final digest words; false when the input was refused.
    bool Result(uint32_t digest[5]);

private:
    friend class SHA1TestPeer;  // reaches the length words in the tests

    void ProcessMessageBlock();
    void ProcessBlock(const uint8_t* block);
    void PadMessage();
    void AddLength(uint64_t bytes);

    uint32_t H[5];
    uint32_t lengthLow;
    uint32_t lengthHigh;
    uint8_t messageBlock[64];
    int32_t messageBlockIndex;
    bool Computed;
    bool Corrupted;
};

// The text given for a file whose digest cannot be formed.
extern const char* const kSha1ErrorText;

// A file's length in bytes (64 bits); -1 when it cannot be opened.
int64_t FileLength(const std::string& path);

// The SHA-1 of the file's bytes (as far as its length when opened) as 40
// lower-case hexadecimal digits, read in chunks of bounded size; empty for
// an empty path; kSha1ErrorText when the file cannot be opened or read.
std::string FileSha1Hex(const std::string& path);
// The same of what is left to read of an opened file.
std::string FileSha1Hex(OpenedFile& file);
