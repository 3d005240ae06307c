// Reading and compressing files on several threads: the pieces come in list
// order and, put together per file, inflate to the file with its CRC-32,
// whatever the file's length against the chunk size; an unreadable file is
// said so in its place; stopping part-way ends every thread.

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/ParallelDeflate.h"
#include "support/TempDirTest.h"
#include "support/WaitLimits.h"

namespace {

class ParallelDeflateThreads : public quorvel::test::TempDirTest {};

std::string Mixed(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Runs of text with noise between them: both literals and matches
        // across the chunk boundaries.
        bytes[i] = (i / 5000) % 3 == 0 ? static_cast<char>(seed >> 24) : "backup archive "[i % 15];
    }
    return bytes;
}

// Raw deflate data inflated whole; empty with `ok` false when it is not one
// complete stream.
std::string Inflate(const std::string& deflated, bool& ok)
{
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    std::string out;
    char buffer[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    ok = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return out;
}

uint32_t Crc(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

TEST_F(ParallelDeflateThreads, PiecesComeInListOrderAndInflateToEachFile)
{
    const size_t chunk = ParallelDeflate::kChunkSize;
    const std::vector<std::string> contents = {
        Mixed(chunk * 3 + chunk / 2, 1),  // several chunks and a short one
        "",                               // empty: stored
        Mixed(chunk * 2, 2),              // exactly two chunks
        std::string(),                    // (no file: cannot be opened)
        Mixed(chunk - 1, 3),
        Mixed(chunk + 1, 4),
        std::string(5000, 'z'),           // shrinks: deflated
        Mixed(300, 5),                    // noise that does not shrink: stored
    };
    std::vector<std::string> paths;
    for (size_t i = 0; i < contents.size(); ++i) {
        const wxString name = wxString::Format("f%zu", i);
        paths.push_back(i == 3 ? PathOf("missing").utf8_string() : WriteFile(name, contents[i]).utf8_string());
    }
    for (const unsigned threads : {1u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        ParallelDeflate deflate(paths, 6, threads);
        for (size_t file = 0; file < contents.size(); ++file) {
            SCOPED_TRACE(file);
            DeflatedPiece piece = deflate.Next();
            ASSERT_EQ(piece.file, file);
            if (file == 3) {
                EXPECT_EQ(piece.kind, DeflatedPiece::Kind::Unopened);
                continue;
            }
            std::string whole;
            uint32_t crc = 0;
            uint64_t size = 0;
            bool stored = false;
            for (;;) {
                ASSERT_EQ(piece.kind, DeflatedPiece::Kind::Data);
                ASSERT_EQ(piece.file, file);
                stored = piece.stored;
                whole += piece.deflated;
                crc = static_cast<uint32_t>(crc32_combine(crc, piece.crc, static_cast<z_off_t>(piece.size)));
                size += piece.size;
                if (piece.last)
                    break;
                piece = deflate.Next();
            }
            EXPECT_EQ(size, contents[file].size());
            EXPECT_EQ(crc, Crc(contents[file]));
            EXPECT_EQ(stored, file == 1 || file == 7);
            if (stored) {
                EXPECT_TRUE(whole == contents[file]);
            } else {
                bool ok = false;
                EXPECT_TRUE(Inflate(whole, ok) == contents[file]);
                EXPECT_TRUE(ok);
            }
        }
    }
}

TEST_F(ParallelDeflateThreads, StoppingPartWayEndsEveryThread)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i)
        paths.push_back(WriteFile(wxString::Format("f%d", i), Mixed(ParallelDeflate::kChunkSize * 2 + 7, i)).utf8_string());
    for (const int taken : {0, 1, 5}) {
        SCOPED_TRACE(taken);
        ParallelDeflate deflate(paths, 1, 4);
        for (int i = 0; i < taken; ++i)
            deflate.Next();
        // Going out of scope with most of the work waiting: it must not hang.
    }
}

// A list handed over file by file while the consumer takes pieces (as the
// archive is written during the walk of the source), longer than the
// hand-off holds at once, gives every file in its place.
TEST_F(ParallelDeflateThreads, AListHandedOverFileByFileComesOutInListOrder)
{
    constexpr size_t kFiles = 2500;
    std::vector<std::string> contents;
    std::vector<std::string> paths;
    for (size_t i = 0; i < kFiles; ++i) {
        contents.push_back(i % 700 == 3 ? std::string() : Mixed(100 + i % 300, static_cast<uint32_t>(i)));
        paths.push_back(i % 700 == 3 ? PathOf("missing").utf8_string()
                                     : WriteFile(wxString::Format("f%zu", i), contents.back()).utf8_string());
    }
    ParallelDeflate deflate(6, 3);
    size_t taken = 0;
    const auto check = [&](const DeflatedPiece& piece) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(piece.file, taken);
        if (taken % 700 == 3) {
            EXPECT_EQ(piece.kind, DeflatedPiece::Kind::Unopened);
        } else {
            EXPECT_EQ(piece.kind, DeflatedPiece::Kind::Data);
            EXPECT_TRUE(piece.last);
            EXPECT_EQ(piece.crc, Crc(contents[taken]));
            bool ok = true;
            EXPECT_TRUE((piece.stored ? piece.deflated : Inflate(piece.deflated, ok)) == contents[taken]);
            EXPECT_TRUE(ok);
        }
        ++taken;
    };
    bool saturated = false;
    for (size_t i = 0; i < kFiles; ++i) {
        while (deflate.Saturated()) {
            saturated = true;
            check(deflate.Next());
        }
        deflate.Add(paths[i]);
        DeflatedPiece piece;
        while (deflate.TryNext(piece))
            check(piece);
    }
    deflate.Close();
    while (taken < kFiles)
        check(deflate.Next());
    EXPECT_TRUE(saturated) << "the hand-off was never full: the list was too short to try it";
}

// Small files are handed to the compressing threads in batches; a consumer
// that waits for each file as soon as it is handed over still gets it: a
// batch is never held back while the reader has nothing more to read.
TEST_F(ParallelDeflateThreads, AFileHandedOverAloneComesOutWhileTheConsumerWaitsForIt)
{
    ParallelDeflate deflate(6, 3);
    for (size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const std::string content = Mixed(200 + i, static_cast<uint32_t>(i));
        deflate.Add(WriteFile(wxString::Format("f%zu", i), content).utf8_string());
        DeflatedPiece piece;
        const auto deadline = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
        while (!deflate.TryNext(piece)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the file was held back";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(piece.file, i);
        EXPECT_TRUE(piece.last);
        EXPECT_EQ(piece.crc, Crc(content));
    }
    deflate.Close();
}
