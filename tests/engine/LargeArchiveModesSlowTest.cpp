// A backup past 4 GiB: every entry, those that need zip64 fields included
// (a file of 4 GiB or more, the entries whose local headers lie past
// 4 GiB), is made on Unix with its mode, and every restore route gives the
// files back with their modes. Writes about 12 GiB; labelled slow.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/ZipNames.h"
#include "engine/BackupEngine.h"
#include "platform/ExactFileNames.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

constexpr uint64_t kFourGiB = uint64_t(1) << 32;
constexpr uint64_t kBigSize = kFourGiB + (uint64_t(1) << 20) + 7;
constexpr unsigned kUnixHost = 3;
constexpr unsigned kZip64Version = 45;

// A file of `size` bytes that deflate cannot shrink, so that the archive
// grows past 4 GiB with it.
void WriteNoise(const wxString& path, uint64_t size, unsigned mode)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    const int fd = ::open(path.fn_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0) << path;
    std::vector<uint64_t> chunk((size_t(1) << 20) / sizeof(uint64_t));
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (uint64_t written = 0; written < size;) {
        for (uint64_t& word : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const size_t length = static_cast<size_t>(std::min<uint64_t>(size - written, chunk.size() * 8));
        ASSERT_EQ(::write(fd, chunk.data(), length), static_cast<ssize_t>(length));
        written += length;
    }
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
}

unsigned ModeOf(const wxString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.fn_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

uint64_t SizeOf(const wxString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.fn_str(), &status), 0) << path;
    return static_cast<uint64_t>(status.st_size);
}

// The line of zipinfo's listing that names the entry.
std::string ZipinfoLineOf(const std::string& listing, const std::string& name)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > name.size() && line.compare(line.size() - name.size() - 1, std::string::npos, " " + name) == 0)
            return line;
    }
    return std::string();
}

uint64_t FreeBytes(const wxString& folder)
{
    struct statvfs space {};
    return ::statvfs(folder.fn_str(), &space) == 0 ? uint64_t(space.f_bavail) * space.f_frsize : 0;
}

class LargeArchiveModesSlow : public RequestsFixture {
protected:
    // Restores the backup and checks the modes of the big file and the key;
    // the restored tree is removed again.
    void ExpectModesRestored(const Job& job, int type, const wxString& archive)
    {
        const wxString restored = Restore(job, type, archive);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(SizeOf(restored + "data/big.bin"), kBigSize);
        EXPECT_EQ(ModeOf(restored + "data/big.bin"), 0640u);
        EXPECT_EQ(ModeOf(restored + "key"), 0600u);
        RemoveTree(platform::BytesOfName(restored));
    }
};

}  // namespace

TEST_F(LargeArchiveModesSlow, EveryEntryOfABackupPast4GiBIsMadeOnUnixAndEveryRouteRestoresItsMode)
{
    // The source, the archive and one restore at a time.
    ASSERT_GE(FreeBytes(PathOf("")), 14 * (uint64_t(1) << 30)) << "the test needs 14 GiB of free disk space";
    const Job job = ListedJob("Large", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Walked first: the big file; then an empty folder and the key, stored
    // past 4 GiB.
    WriteNoise(src + "data/big.bin", kBigSize, 0640);
    ASSERT_TRUE(wxFileName::Mkdir(src + "empty-after", 0700));
    ASSERT_EQ(::chmod((src + "empty-after").fn_str(), 0700), 0);
    WriteBytes(src + "key", "-----BEGIN PRIVATE KEY-----");
    ASSERT_EQ(::chmod((src + "key").fn_str(), 0600), 0);

    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());

    std::vector<ZipDirectoryEntry> entries;
    ASSERT_TRUE(ReadZipDirectory(full, entries));
    // The big file's folder, the file, the empty folder, the key and the
    // manifest.
    ASSERT_EQ(entries.size(), 5u);
    for (const ZipDirectoryEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.madeBy >> 8, kUnixHost);
        if (entry.size >= kFourGiB || entry.localHeader >= kFourGiB) {
            EXPECT_EQ(entry.madeBy & 0xff, kZip64Version);
        }
        if (entry.name == "data/big.bin") {
            EXPECT_EQ(entry.size, kBigSize);
            EXPECT_EQ(StampOfEntry(entry).mode, S_IFREG | 0640u);
        } else if (entry.name == "key" || entry.name == "empty-after/") {
            EXPECT_GE(entry.localHeader, kFourGiB);
            EXPECT_EQ(StampOfEntry(entry).mode, entry.name == "key" ? S_IFREG | 0600u : S_IFDIR | 0700u);
        }
    }
    // zipinfo names the system of each entry.
    const wxString listing = PathOf("zipinfo.txt");
    ASSERT_EQ(std::system(("zipinfo '" + full.utf8_string() + "' > '" + listing.utf8_string() + "'").c_str()), 0);
    const std::string zipinfo = ReadBytes(listing);
    EXPECT_EQ(zipinfo.find(" fat "), std::string::npos) << zipinfo;
    for (const auto& [name, mode] : {std::pair<std::string, std::string>{"data/big.bin", "-rw-r-----"},
                                     {"key", "-rw-------"},
                                     {"empty-after/", "drwx------"}}) {
        const std::string line = ZipinfoLineOf(zipinfo, name);
        EXPECT_EQ(line.rfind(mode, 0), 0u) << line;
        EXPECT_NE(line.find(" 4.5 unx "), std::string::npos) << line;
    }

    ExpectModesRestored(job, BackupTypeFull, full);

    for (const char* name : {"key", "data/big.bin"}) {
        SCOPED_TRACE(name);
        const wxString saved = SaveSnapshot(job, name, full);
        ASSERT_FALSE(saved.empty());
        EXPECT_EQ(ModeOf(saved), wxString(name) == "key" ? 0600u : 0640u);
        wxRemoveFile(saved);
    }

    // A differential restore takes the unchanged files from the full backup.
    WriteBytes(src + "later.txt", "later");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    ExpectModesRestored(job, BackupTypeDifferential, differential);
}
