#pragma once

// Reads the data of one zip archive entry a piece at a time, unpacked, and
// tells at the end whether they were read whole: every byte the directory
// records, with its CRC-32. Entries of one archive may be read on several
// threads at once, each through a reader of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/ExtractZip.h"

class ZipEntryReader {
public:
    // Where a reader keeps the data it read and those it unpacked: at most
    // a chunk each, so that memory stays flat whatever the entry's size.
    struct Buffers {
        std::vector<char> in;
        std::vector<char> out;
    };
    // The size of a chunk.
    static constexpr size_t kChunkSize = 256 * 1024;
    // A chunk's buffers for each thread, reused by one reader at a time.
    static Buffers& ThreadBuffers();
    // Buffers of their own for a reader of `index`, of `chunk` bytes each
    // at most, no larger than its data.
    static Buffers BuffersFor(const ZipArchive& archive, size_t index, size_t chunk = kChunkSize);

    // Once `stop` is set, reading fails (the entry counts as Damaged).
    ZipEntryReader(const ZipArchive& archive, size_t index, Buffers& buffers,
                   const std::atomic<bool>* stop = nullptr);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // The next piece of the entry's data, valid until the next call; false
    // at the end of the data or once reading failed.
    bool Next(const char*& data, size_t& size);
    // Whether the end of the data has been read (or reading failed): Finish
    // then reads no more.
    bool Ended() const { return ended || failed; }
    // Reads what is left and tells whether the data were read whole and
    // match the length and CRC-32 the directory records (Written), or not
    // (Damaged).
    ZipEntryOutcome Finish();

private:
    bool Fail();
    // Gives the inflater the next chunk of stored data when it has none.
    bool Refill();

    const ZipArchive& archive;
    const ZipDirectoryEntry& entry;
    Buffers& buffers;
    const std::atomic<bool>* stop;
    z_stream stream{};
    bool inflating = false;
    uint64_t at = 0;    // where the next stored data are read in the archive
    uint64_t left = 0;  // the stored data not read yet
    uint64_t produced = 0;
    uLong crc = 0;
    bool ended = false;
    bool failed = false;
};

// Reads the whole data of an entry of at most `largest` bytes into `bytes`:
// Written when read whole, Damaged when not (or when larger). `bytes` grows
// as the data arrive: the length the directory claims reserves nothing.
ZipEntryOutcome ReadZipEntry(const ZipArchive& archive, size_t index, uint64_t largest, std::string& bytes);
