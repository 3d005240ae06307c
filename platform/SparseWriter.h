#pragma once

// Writes a new file's data in order through its descriptor, leaving a hole
// (seeking over it) where a whole block of the data is zero bytes, so that a
// sparse file written back stays sparse where the file system allows it;
// one that does not keeps the zero bytes. The data read back are the same
// either way.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class SparseWriter {
public:
    // Blocks of this size, at multiples of it from the file's start, are
    // the ones left out when zero.
    static constexpr size_t kBlock = 4096;

    // `fd` is a new, empty file open for writing, at its start; not owned.
    explicit SparseWriter(int fd) : fd(fd) {}

    // Appends the data. False on a failure, errno saying why.
    bool Write(const char* data, size_t size);
    // Appends `size` zero bytes: their whole blocks are left out at once.
    bool WriteZeros(uint64_t size);
    // Writes what is held back and gives the file its length; later calls
    // do nothing. False on a failure, errno saying why.
    bool Finish();
    // Once a call failed, every later call fails for the same reason.
    // The bytes appended so far.
    uint64_t Length() const { return blocksEnd + partial.size(); }

private:
    // Writes `size` bytes (whole blocks) at the end of the blocks so far,
    // each run of blocks that hold data in one call.
    bool WriteBlocks(const char* data, size_t size);
    bool WriteAt(const char* data, size_t size, uint64_t offset);
    // Keeps the reason of a failure; false.
    bool Failed();
    // False, with errno, when an earlier call failed.
    bool StillSound() const;

    int fd;
    uint64_t blocksEnd = 0;     // the whole blocks appended, written or left out
    uint64_t writtenEnd = 0;    // the end of the last bytes given to the system
    std::vector<char> partial;  // the bytes after the whole blocks
    bool finished = false;
    int failure = 0;  // the errno value of the first failure
};

}  // namespace platform
