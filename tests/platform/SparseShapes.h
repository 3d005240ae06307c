#pragma once

// The shapes of files that the sparse writer's tests write back, each in
// pieces of their own: runs of zero blocks that should become holes, and
// zeros or other bytes that should stay data.

#include <string>
#include <vector>

#include "platform/SparseWriter.h"

namespace quorvel::test {

// `size` bytes that are never zero, varying with `seed`.
inline std::string NonZeroData(size_t size, char seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 251 + 1);
    return bytes;
}

struct SparseShape {
    const char* name;
    std::string bytes;
    bool sparse;  // most of it is a hole
};

inline std::vector<SparseShape> SparseShapes()
{
    constexpr size_t kBlock = platform::SparseWriter::kBlock;
    const size_t hole = 8 << 20;
    const auto data = NonZeroData;
    return {
        {"data, a hole, data", data(3000, 1) + std::string(hole, '\0') + data(5000, 2), true},
        {"ends in a hole", data(kBlock + 7, 3) + std::string(hole, '\0'), true},
        {"begins with a hole", std::string(hole + 13, '\0') + data(100, 4), true},
        {"only zero bytes", std::string(hole, '\0'), true},
        {"zeros shorter than a block", std::string(kBlock - 1, '\0'), false},
        {"zeros inside a block stay", data(10, 5) + std::string(kBlock - 20, '\0') + data(10, 6), false},
        {"data and zeros meet inside blocks", data(kBlock + 100, 7) + std::string(3 * kBlock, '\0') + data(9, 8),
         false},
        {"islands of data between zero blocks",
         std::string(2 * kBlock + 5, '\0') + data(2 * kBlock, 10) + std::string(5 * kBlock, '\0') +
             data(kBlock / 2, 11) + std::string(3 * kBlock + 1, '\0') + data(3, 12),
         false},
        {"real data", data(3 * kBlock + 123, 9), false},
        // Blocks whose bytes are all one byte other than zero are data.
        {"blocks of one byte", std::string(2 * kBlock, '\xff') + std::string(kBlock, 'x') + std::string(100, 'y'),
         false},
        {"zeros, then a block of ones", std::string(hole, '\0') + std::string(kBlock, '\1'), true},
        {"empty", std::string(), false},
    };
}

}  // namespace quorvel::test
