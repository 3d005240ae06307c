/*
 * Tests file helpers from FileUtil: CRC-32 and SHA-1 digests as hex text, a checksum comparison
 * that never matches an unreadable result, 64-bit file sizes, setting a file's length, copying a
 * prefix, making temp files, and folder size. Pattern gives repeatable pseudo-random bytes.
 * ZlibCrc gives zlib's CRC of the same bytes in the same 8-digit lowercase hex form, as the
 * reference.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <wx/dir.h>

#include "core/FileUtil.h"
#include "engine/OpenedFile.h"
#include "support/TempDirTest.h"

namespace {

class FileUtilTest : public quorvel::test::TempDirTest {};

// A linear congruential step, keeping the top byte of each state. The same size always gives the
// same bytes, so the copy test can rebuild the expected prefix.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

wxString ZlibCrc(const std::string& bytes)
{
    // crc32(0, Z_NULL, 0) gives zlib's starting value, and crc32_z takes a size_t length.
    const uLong crc = crc32_z(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    return wxString::Format("%08lx", static_cast<unsigned long>(crc));
}

// A failed stat leaves info zeroed, so the result is then 0.
ino_t InodeOf(const wxString& path)
{
    struct stat info {};
    ::stat(path.fn_str(), &info);
    return info.st_ino;
}

}  // namespace

TEST_F(FileUtilTest, Crc32OfFilesAroundTheChunkSizeMatchesZlib)
{
    // An empty path gives an empty string, while an empty file gives "00000000".
    EXPECT_EQ(FileCrc32(""), "");
    EXPECT_EQ(FileCrc32(WriteFile("abc", "abc")), "352441c2");
    EXPECT_EQ(FileCrc32(WriteFile("empty", "")), "00000000");
    // The sizes sit at, one below and one above 196608, and at twice it, so reads that end exactly
    // on a chunk, or one byte past it, are covered.
    for (size_t size : {size_t(1), size_t(196607), size_t(196608), size_t(196609), size_t(393216), size_t(500001)}) {
        const std::string bytes = Pattern(size);
        EXPECT_EQ(FileCrc32(WriteFile("f", bytes)), ZlibCrc(bytes)) << size;
    }
}

// Bytes added after the file was opened wait for its next reading.
TEST_F(FileUtilTest, Crc32OfAnOpenedFileIsThatOfTheBytesItHeldWhenOpened)
{
    for (const size_t size : {size_t(0), size_t(3), size_t(196608) + 1}) {
        SCOPED_TRACE(size);
        const std::string original = Pattern(size);
        const wxString path = WriteFile("growing", original);
        // The file is opened before bytes are appended, so its CRC must still be that of the
        // original bytes.
        OpenedFile file(path.utf8_string());
        std::ofstream(path.utf8_string(), std::ios::app | std::ios::binary) << "added later";
        EXPECT_EQ(FileCrc32(file), ZlibCrc(original));
    }
    OpenedFile missing(PathOf("missing").utf8_string());
    EXPECT_EQ(FileCrc32(missing), kUnreadableChecksum);
}

TEST_F(FileUtilTest, UnreadableFilesNeverMatchAnyChecksum)
{
    ASSERT_EQ(::mkfifo(PathOf("fifo").fn_str(), 0600), 0);
    ::mkdir(PathOf("folder").fn_str(), 0700);
    for (const char* name : {"missing", "fifo", "folder"}) {
        const wxString crc = FileCrc32(PathOf(name));
        EXPECT_EQ(crc, kUnreadableChecksum) << name;
        // An unreadable result matches nothing, not even itself, and two empty strings never match
        // either.
        EXPECT_FALSE(ChecksumsMatch(crc, crc)) << name;
        const wxString sha = FileSha1(PathOf(name));
        EXPECT_FALSE(ChecksumsMatch(sha, sha)) << name;
    }
    EXPECT_TRUE(ChecksumsMatch("352441c2", "352441c2"));
    EXPECT_FALSE(ChecksumsMatch("352441c2", "352441c3"));
    EXPECT_FALSE(ChecksumsMatch("", ""));
}

TEST_F(FileUtilTest, Sha1OfAFileIsItsDigest)
{
    EXPECT_EQ(FileSha1(""), "");
    EXPECT_EQ(FileSha1(WriteFile("abc", "abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST_F(FileUtilTest, FileSizeIs64BitAndMinusOneForWhatIsNoReadableFile)
{
    EXPECT_EQ(FileSize(""), -1);
    EXPECT_EQ(FileSize(PathOf("missing")), -1);
    ASSERT_EQ(::mkfifo(PathOf("fifo").fn_str(), 0600), 0);
    EXPECT_EQ(FileSize(PathOf("fifo")), -1);
    // Root() is a folder, which also gives -1.
    EXPECT_EQ(FileSize(Root()), -1);
    EXPECT_EQ(FileSize(WriteFile("ten", "0123456789")), 10);

    const wxString sparse = WriteFile("sparse", "");
    // A sparse file of 5 GiB (5368709120 bytes) is past what 32 bits hold.
    ASSERT_EQ(::truncate(sparse.fn_str(), 5368709120LL), 0);
    EXPECT_EQ(FileSize(sparse), 5368709120LL);
}

TEST_F(FileUtilTest, SetFileLengthCutsExtendsOrLeavesTheFile)
{
    const struct {
        uint64_t size;
        std::string expected;
    } cases[] = {
        {4, "0123"},
        {12, std::string("0123456789") + std::string(2, '\0')},
        {0, ""},
    };
    for (const auto& c : cases) {
        const wxString path = WriteFile("file", "0123456789");
        ::chmod(path.fn_str(), 0640);
        EXPECT_TRUE(SetFileLength(path, c.size)) << c.size;
        EXPECT_EQ(quorvel::test::ReadBytes(path), c.expected) << c.size;
        struct stat info {};
        ::stat(path.fn_str(), &info);
        // The file keeps mode 0640 whether it is cut, extended with NULs or emptied.
        EXPECT_EQ(info.st_mode & 0777, 0640u) << c.size;
    }

    const wxString same = WriteFile("same", "0123456789");
    const ino_t inode = InodeOf(same);
    EXPECT_TRUE(SetFileLength(same, 10));
    // Setting the length a file already has keeps the same inode.
    EXPECT_EQ(InodeOf(same), inode);

    EXPECT_FALSE(SetFileLength(PathOf("missing"), 4));
    EXPECT_FALSE(wxFileExists(PathOf("missing")));
    // Nothing but the files written above remains: no temporary file is left.
    wxArrayString left;
    wxDir::GetAllFiles(Root(), &left);
    // Only "file" and "same" remain: the missing file was not made, and no temporary file stays.
    EXPECT_EQ(left.size(), 2u);
}

TEST_F(FileUtilTest, CopyFilePrefixStopsAtTheEndOfAShortSource)
{
    const wxString source = WriteFile("source", Pattern(200000));
    const wxString destination = WriteFile("destination", "head:");
    // The copied prefix is appended after the bytes already in the destination.
    EXPECT_TRUE(CopyFilePrefix(destination, source, 150000));
    EXPECT_EQ(quorvel::test::ReadBytes(destination), "head:" + Pattern(200000).substr(0, 150000));

    const wxString shortCopy = WriteFile("short", "");
    // Asking for more bytes than the source holds fails, a missing source fails, and copying 0
    // bytes from a missing source succeeds.
    EXPECT_FALSE(CopyFilePrefix(shortCopy, source, 300000));
    EXPECT_FALSE(CopyFilePrefix(shortCopy, PathOf("missing"), 1));
    EXPECT_TRUE(CopyFilePrefix(shortCopy, PathOf("missing"), 0));
}

TEST_F(FileUtilTest, TempFilesAreNewAndDistinct)
{
    const wxString first = CreateTempFileIn(Root());
    const wxString second = CreateTempFileIn(Root());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(wxFileExists(first));
    EXPECT_EQ(CreateTempFileIn(PathOf("missing/")), "");
}

TEST_F(FileUtilTest, FolderSizeFollowsTheRuleForLinksAndSpecialFiles)
{
    EXPECT_EQ(FolderSize(PathOf("missing")), 0u);
    ::mkdir(PathOf("empty").fn_str(), 0700);
    EXPECT_EQ(FolderSize(PathOf("empty")), 0u);

    WriteFile("tree/a", std::string(100, 'a'));
    WriteFile("tree/.hidden/b", std::string(20, 'b'));
    WriteFile("outside/c", std::string(7, 'c'));
    const wxString tree = PathOf("tree/");
    ASSERT_EQ(::symlink(PathOf("outside/c").fn_str(), (tree + "link-to-file").fn_str()), 0);
    ASSERT_EQ(::symlink(PathOf("outside").fn_str(), (tree + "link-to-folder").fn_str()), 0);
    ASSERT_EQ(::symlink(tree.fn_str(), (tree + "loop").fn_str()), 0);
    ASSERT_EQ(::symlink(PathOf("nowhere").fn_str(), (tree + "dangling").fn_str()), 0);
    ASSERT_EQ(::mkfifo((tree + "fifo").fn_str(), 0600), 0);

    // 127 is 100 + 20 + 7. The hidden file counts, the 7 bytes of outside/c count once though two
    // links reach them, and the loop, the dangling link and the fifo add nothing. A trailing
    // separator does not change the result.
    EXPECT_EQ(FolderSize(PathOf("tree")), 127u);
    EXPECT_EQ(FolderSize(tree), 127u);
}
