#pragma once

#include <cstdint>

// What the archive writer stored of one listed file: whether it went into
// the archive, and the CRC-32 and length of exactly the bytes stored.
struct StoredFile {
    bool stored = false;
    uint32_t crc = 0;
    int64_t size = -1;
};
