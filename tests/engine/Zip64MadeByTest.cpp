// Every central directory header the archive writer writes names Unix as the
// system that made its entry, also where the zip library needs zip64 fields
// (a file of 4 GiB or more, an entry whose local header lies past 4 GiB) and
// would name MS-DOS: readers take the mode from such an entry only when it
// was made on Unix. The archive is written into a sparse file, the writer
// passing over 4 GiB that hold nothing, so that the test runs in moments.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/stream.h>

#include "core/ZipNames.h"
#include "engine/ZipContainer.h"
#include "support/TempDirTest.h"

namespace {

constexpr uint64_t kFourGiB = uint64_t(1) << 32;
constexpr unsigned kUnixHost = 3;
constexpr unsigned kZip64Version = 45;

// A seekable stream into a file that can be told to pass over a stretch of
// it, which then holds nothing on the disk.
class SparseFileStream : public wxOutputStream {
public:
    explicit SparseFileStream(int fd) : fd(fd) {}

    bool IsSeekable() const override { return true; }
    void PassOver(wxFileOffset length) { position += length; }

protected:
    size_t OnSysWrite(const void* data, size_t size) override
    {
        if (::pwrite(fd, data, size, static_cast<off_t>(position)) != static_cast<ssize_t>(size)) {
            m_lasterror = wxSTREAM_WRITE_ERROR;
            return 0;
        }
        position += static_cast<wxFileOffset>(size);
        return size;
    }
    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        struct stat status {};
        ::fstat(fd, &status);
        const wxFileOffset base = mode == wxFromCurrent ? position : mode == wxFromEnd ? status.st_size : 0;
        position = base + offset;
        return position;
    }
    wxFileOffset OnSysTell() const override { return position; }

private:
    int fd;
    wxFileOffset position = 0;
};

class Zip64MadeByTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(Zip64MadeByTest, EveryEntryIsMadeOnUnixWithItsModeAlsoWhereItNeedsZip64Fields)
{
    const wxString path = PathOf("past-4GiB.zip");
    const int fd = ::open(path.fn_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    struct Written {
        std::string name;
        uint32_t mode;
        uint64_t size;  // as the entry's directory records it
    };
    const std::vector<Written> before = {{"small.txt", S_IFREG | 0644, 5}, {"folder/", S_IFDIR | 0750, 0}};
    // A file of more than 4 GiB: its deflated data of zeros are small.
    const Written huge{"folder/huge.bin", S_IFREG | 0600, kFourGiB + 7};
    const std::vector<Written> past = {{"past/", S_IFDIR | 0711, 0}, {"past/key", S_IFREG | 0400, 3}};
    {
        SparseFileStream stream(fd);
        ZipContainer zip(stream);
        const auto add = [&](const Written& entry, const std::string& data) {
            const bool folder = entry.name.back() == '/';
            ASSERT_TRUE(zip.BeginEntry(entry.name, {entry.mode, 1600000000}, 5, entry.size == data.size(),
                                       folder || data.size() < 64));
            ASSERT_TRUE(zip.Write(data));
            ASSERT_TRUE(zip.EndEntry(entry.size, 0));
        };
        add(before[0], "small");
        add(before[1], "");
        add(huge, std::string("\x03\x00", 2));
        stream.PassOver(wxFileOffset(kFourGiB));
        add(past[0], "");
        add(past[1], "key");
        ASSERT_TRUE(zip.Close());
        ASSERT_TRUE(stream.IsOk());
    }
    ::close(fd);

    std::vector<ZipDirectoryEntry> entries;
    ASSERT_TRUE(ReadZipDirectory(path, entries));
    std::vector<Written> expected = before;
    expected.push_back(huge);
    expected.insert(expected.end(), past.begin(), past.end());
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipDirectoryEntry& entry = entries[i];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.size, expected[i].size);
        EXPECT_EQ(entry.madeBy >> 8, kUnixHost);
        EXPECT_EQ(StampOfEntry(entry).mode, expected[i].mode);
        const bool zip64 = entry.size >= kFourGiB || entry.localHeader >= kFourGiB;
        EXPECT_EQ(zip64, entry.name == "folder/huge.bin" || entry.name.compare(0, 5, "past/") == 0);
        if (zip64) {
            EXPECT_EQ(entry.madeBy & 0xff, kZip64Version);
        }
    }
    // zipinfo, which reads only the directory, names no entry made on MS-DOS.
    const wxString listing = PathOf("zipinfo.txt");
    ASSERT_EQ(std::system(("zipinfo '" + path.utf8_string() + "' > '" + listing.utf8_string() + "' 2>&1").c_str()), 0);
    const std::string zipinfo = quorvel::test::ReadBytes(listing);
    EXPECT_EQ(zipinfo.find(" fat "), std::string::npos) << zipinfo;
    EXPECT_NE(zipinfo.find("drwx--x--x"), std::string::npos) << zipinfo;
}
