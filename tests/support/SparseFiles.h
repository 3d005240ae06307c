#pragma once

// What a file written back with its zero blocks left as holes takes on the
// disk, and what it may take at most: a test that sees the allocated bytes
// above the bytes of its data blocks sees zeros that were written.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "platform/SparseWriter.h"

namespace quorvel::test {

// The bytes the file takes on its disk.
inline uint64_t AllocatedBytes(const wxString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.fn_str(), &info), 0) << path;
    return static_cast<uint64_t>(info.st_blocks) * 512;
}

// The bytes of the file that its file system holds as data, not as holes
// (the regions lseek's SEEK_DATA and SEEK_HOLE tell): zeros written count,
// holes do not, nor do the blocks the file system keeps for its own
// bookkeeping, which the allocated bytes include once the data reach the
// disk.
inline uint64_t BytesInDataRegions(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    uint64_t total = 0;
    for (off_t at = 0;;) {
        // ENXIO past the last data.
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        const off_t hole = data < 0 ? -1 : ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            break;
        total += static_cast<uint64_t>(hole - data);
        at = hole;
    }
    ::close(fd);
    return total;
}

// The bytes of the blocks of `bytes` (those a sparse file leaves out when
// zero) that hold something other than zeros.
inline uint64_t BytesOfDataBlocks(const std::string& bytes)
{
    constexpr size_t kBlock = platform::SparseWriter::kBlock;
    uint64_t total = 0;
    for (size_t at = 0; at < bytes.size(); at += kBlock) {
        const auto begin = bytes.begin() + static_cast<long>(at);
        const auto end = bytes.begin() + static_cast<long>(std::min(bytes.size(), at + kBlock));
        if (std::any_of(begin, end, [](char c) { return c != 0; }))
            total += kBlock;
    }
    return total;
}

}  // namespace quorvel::test
