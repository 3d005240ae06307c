// A source file is read as far as the length it had when it was opened:
// bytes added later are left for the next read, a file that shrank ends
// where it ends; its stamp is the one it had when opened; only regular
// files open, a FIFO without blocking.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/OpenedFile.h"
#include "support/TempDirTest.h"

namespace {

// Fixture for reading an OpenedFile; each test builds its files in the temporary folder the base
// class provides, through WriteFile and PathOf.
class OpenedFileTest : public quorvel::test::TempDirTest {
protected:
    // Everything the file gives, read in pieces of `piece` bytes.
    static std::string ReadAll(OpenedFile& file, size_t piece)
    {
        std::string bytes;
        std::string buffer(piece, '\0');
        for (;;) {
            // Read gives the count of bytes it put in the buffer, 0 at the end and -1 when nothing
            // is open, so the loop stops on either, and a negative count is also recorded as a
            // failure.
            const ssize_t got = file.Read(&buffer[0], buffer.size());
            EXPECT_GE(got, 0);
            if (got <= 0)
                return bytes;
            bytes.append(buffer.data(), static_cast<size_t>(got));
        }
    }

    // Turns a wxString path into the narrow form the file-system calls and OpenedFile take.
    static std::string Native(const wxString& path) { return std::string(path.fn_str()); }
};

}  // namespace

TEST_F(OpenedFileTest, ReadsTheLengthTheFileHadWhenOpened)
{
    const std::string content = "0123456789abcdefghij";
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> afterOpening;
        std::string expected;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, content},
        {"grown after opening",
         [](const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary) << "added later"; },
         content},
        {"shrunk after opening", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 7), 0); },
         content.substr(0, 7)},
        {"emptied after opening", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }, ""},
    };
    // With 20 bytes, pieces of 6 read 6, 6, 6 and 2, then 0; shrunk to 7 they read 6 and 1; one
    // piece of 1 MiB takes everything in a single call; pieces of 1 test the smallest step.
    for (const size_t piece : {size_t(1), size_t(6), size_t(1) << 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            // The file is written afresh for each case, since afterOpening changes it.
            const std::string path = Native(WriteFile("file", content));
            OpenedFile file(path);
            ASSERT_TRUE(file.IsOpen());
            // Length is fixed at opening (20 here), before the case grows, shrinks or empties the
            // file.
            EXPECT_EQ(file.Length(), content.size());
            c.afterOpening(path);
            EXPECT_EQ(ReadAll(file, piece), c.expected);
            // In the grown case 11 more bytes are on disk by now, yet a further read still gives
            // 0.
            EXPECT_EQ(file.Read(&std::string(4, '\0')[0], 4), 0) << "the end stays the end";
        }
    }
}

TEST_F(OpenedFileTest, TheStampIsTheFilesModeAndTimeWhenOpened)
{
    const std::string path = Native(WriteFile("file", "bytes"));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The access and modification times, both set to the same second count; the test checks only
    // the modification time.
    const struct timespec then[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), then, 0), 0);
    OpenedFile file(path);
    ASSERT_TRUE(file.IsOpen());

    // Mode and content change after opening; appending also moves the modification time, so the
    // expected values can only come from a stamp taken when the file opened.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    std::ofstream(path, std::ios::app | std::ios::binary) << "added later";
    // The stamp keeps the file-type bits alongside the permissions, as st_mode does.
    EXPECT_EQ(file.Stamp().mode, uint32_t(S_IFREG | 0640));
    EXPECT_EQ(file.Stamp().modified, 1000000000);
}

TEST_F(OpenedFileTest, OnlyRegularFilesOpen)
{
    const wxString regular = WriteFile("regular", "bytes");
    ASSERT_EQ(::mkfifo(PathOf("fifo").fn_str(), 0600), 0);
    // The link leads to the regular file, so it is expected to open and read that file's bytes.
    ASSERT_EQ(::symlink(regular.fn_str(), PathOf("link").fn_str()), 0);
    ASSERT_EQ(::mkdir(PathOf("folder").fn_str(), 0700), 0);
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"regular", true}, {"link", true}, {"fifo", false}, {"folder", false}, {"missing", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenedFile file(Native(PathOf(c.name)));
        EXPECT_EQ(file.IsOpen(), c.opens);
        if (c.opens)
            EXPECT_EQ(ReadAll(file, 64), "bytes");
        else
            EXPECT_EQ(file.Read(&std::string(4, '\0')[0], 4), -1);
    }
    EXPECT_FALSE(OpenedFile(std::string()).IsOpen());
}
