#pragma once

// Writes a new file's data through its descriptor, in order or each piece
// where it lies, leaving a hole (seeking over it) where a whole block of the
// data is zero bytes, so that a sparse file written back stays sparse where
// the file system allows it; one that does not keeps the zero bytes. The
// data read back are the same either way.

#include <algorithm>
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
    // Writes the data at `offset` of the file, for data that come in
    // another order than the file's. The part of each block they cover is
    // left out where it holds zero bytes only: the new file reads zeros
    // there, and a block that no call gives anything but zeros stays a
    // hole. No byte of the file may be given twice, by Place or Write.
    // False on a failure, errno saying why.
    bool Place(uint64_t offset, const char* data, size_t size);
    // Places `size` zero bytes at `offset`: nothing is written, the file
    // only reaches their end.
    bool PlaceZeros(uint64_t offset, uint64_t size);
    // Writes what is held back and gives the file its length; later calls
    // do nothing. False on a failure, errno saying why.
    bool Finish();
    // Once a call failed, every later call fails for the same reason.
    // The file's length so far: the end of the bytes appended or placed.
    uint64_t Length() const { return std::max<uint64_t>(blocksEnd + partial.size(), placedEnd); }

private:
    // Writes `size` bytes (whole blocks) at the end of the blocks so far,
    // each run of blocks that hold data in one call.
    bool WriteBlocks(const char* data, size_t size);
    bool WriteAt(const char* data, size_t size, uint64_t offset);
    // Keeps the reason of a failure; false.
    bool Failed();
    // False, with errno, when an earlier call failed.
    bool StillSound() const;
    // False, with errno, when an earlier call failed or the file is finished.
    bool Writable() const;

    int fd;
    uint64_t blocksEnd = 0;     // the whole blocks appended, written or left out
    uint64_t writtenEnd = 0;    // the end of the last bytes given to the system
    uint64_t placedEnd = 0;     // the end of the furthest bytes placed
    std::vector<char> partial;  // the bytes after the whole blocks
    bool finished = false;
    int failure = 0;  // the errno value of the first failure
};

}  // namespace platform
