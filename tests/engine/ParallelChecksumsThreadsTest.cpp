// The checksums of many files read on several threads come in order, each
// the CRC-32 of its own file; what cannot be read whole as a regular file
// says so; stopping part-way ends every thread.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "engine/ParallelChecksums.h"
#include "support/TempDirTest.h"

namespace {

class ParallelChecksumsThreads : public quorvel::test::TempDirTest {};

std::string Content(size_t index)
{
    // Lengths around the read size too.
    const size_t length = index % 10 == 0 ? (size_t(1) << 20) + index : index * 131;
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + index) % 251);
    return bytes;
}

}  // namespace

TEST_F(ParallelChecksumsThreads, ChecksumsComeInOrderEachOfItsOwnFile)
{
    ASSERT_EQ(::mkfifo(PathOf("pipe").fn_str(), 0600), 0);
    std::vector<std::string> paths;
    std::vector<std::string> contents;
    for (size_t i = 0; i < 60; ++i) {
        contents.push_back(Content(i));
        paths.push_back(WriteFile(wxString::Format("f%zu", i), contents.back()).utf8_string());
    }
    paths[7] = PathOf("missing").utf8_string();
    paths[13] = PathOf("pipe").utf8_string();
    paths[21] = PathOf("").utf8_string();  // a folder
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ParallelChecksums checksums(paths, threads);
        for (size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(i);
            uint32_t crc = 0;
            const bool read = checksums.Take(i, crc);
            EXPECT_EQ(read, i != 7 && i != 13 && i != 21);
            if (read) {
                EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(contents[i].data()),
                                     static_cast<uInt>(contents[i].size())));
            }
        }
    }
}

TEST_F(ParallelChecksumsThreads, StoppingPartWayEndsEveryThread)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < 200; ++i)
        paths.push_back(WriteFile(wxString::Format("f%zu", i), Content(i)).utf8_string());
    for (const size_t taken : {size_t(0), size_t(3)}) {
        ParallelChecksums checksums(paths, 4);
        uint32_t crc = 0;
        for (size_t i = 0; i < taken; ++i)
            EXPECT_TRUE(checksums.Take(i, crc));
    }
}
