// Modification times before 1970 and after 2038 are kept to the second like
// any other: files, folders and the job's folder come back with them from a
// full restore, from a differential's and an incremental's chain, and a
// single file from the snapshot of each point; a change from one such time
// to another is seen, and a source that did not change records nothing.
// A time before 1901-12-13 is kept too where the work folder cannot hold
// it (ext4 holds none): what passes through it takes its time from the
// archive.
// An archive of an earlier version, which recorded such times as DOS dates
// and times only, restores as it did, and a backup against it finds no
// change it did not find before.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/ExactFileNames.h"
#include "support/MountNamespace.h"
#include "support/ZipBuilder.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

constexpr int64_t kBefore1901 = -2208988801;

// A file or folder as the round trips compare it.
struct Stamped {
    bool folder = false;
    std::string content;
    unsigned mode = 0;
    int64_t modified = 0;

    bool operator==(const Stamped& other) const
    {
        return folder == other.folder && content == other.content && mode == other.mode &&
               modified == other.modified;
    }
};

// Relative name -> file or folder; "." is the folder itself.
using StampedEntries = std::map<std::string, Stamped>;

Stamped StampedAt(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    Stamped stamped;
    stamped.folder = S_ISDIR(status.st_mode);
    stamped.mode = status.st_mode & 07777;
    stamped.modified = status.st_mtim.tv_sec;
    if (!stamped.folder)
        stamped.content = ReadBytes(platform::NameOfBytes(path.native()));
    return stamped;
}

// The folder and everything below it, a restore's manifest left out.
StampedEntries EntriesBelow(const wxString& folder)
{
    const std::filesystem::path root = platform::BytesOfName(folder);
    StampedEntries entries;
    entries["."] = StampedAt(root);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        entries[entry.path().lexically_relative(root).native()] = StampedAt(entry.path());
    entries.erase(".quorvelinfo");
    return entries;
}

void ExpectSameEntries(const StampedEntries& actual, const StampedEntries& expected)
{
    for (const auto& [name, entry] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            ADD_FAILURE() << "missing: " << name;
        else if (!(found->second == entry))
            ADD_FAILURE() << name << ": modified " << found->second.modified << ", expected " << entry.modified
                          << (found->second.content == entry.content ? "" : " (content differs)")
                          << (found->second.mode == entry.mode ? "" : " (mode differs)");
    }
    for (const auto& [name, entry] : actual) {
        if (!expected.count(name))
            ADD_FAILURE() << "not expected: " << name;
    }
}

void SetTime(const wxString& path, int64_t modified)
{
    const timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.fn_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void WriteDated(const wxString& path, const std::string& content, int64_t modified)
{
    WriteBytes(path, content);
    SetTime(path, modified);
}

// Whether the file system below `folder` keeps the time.
bool HoldsTime(const wxString& folder, int64_t modified)
{
    const wxString probe = folder + "probe";
    WriteDated(probe, "", modified);
    struct stat status {};
    const bool held = ::stat(probe.fn_str(), &status) == 0 && status.st_mtim.tv_sec == modified;
    wxRemoveFile(probe);
    return held;
}

class FarTimesRoundTripTest : public RequestsFixture {
protected:
    // The times of the table: before 1901, the earliest a signed 32-bit
    // time holds, just before, at and after 1970, before 1980 (the first
    // year of a DOS date), the last second a signed 32-bit time holds and
    // the next, 2040, and beyond 32 bits.
    static std::vector<int64_t> Times()
    {
        return {kBefore1901, INT32_MIN, -1, 0, 1, 299678401, INT32_MAX, int64_t(INT32_MAX) + 1, 2208988801,
                7258118401};
    }

    // Dates the source anew, each file and folder a step further along the
    // table: "f<i>.txt", and "d<i>/in.txt" in the folder "d<i>"; then the
    // job's folder, at the first step before 1970, at the next after 2038.
    void DateSource(const wxString& src, const std::vector<int64_t>& times, size_t step)
    {
        const size_t n = times.size();
        for (size_t i = 0; i < n; ++i) {
            const wxString folder = src + wxString::Format("d%zu", i);
            if (!wxDirExists(folder)) {
                ASSERT_TRUE(wxMkdir(folder, 0750));
            }
            if (!wxFileExists(src + wxString::Format("f%zu.txt", i)))
                WriteBytes(src + wxString::Format("f%zu.txt", i), "file " + std::to_string(i));
            if (!wxFileExists(folder + "/in.txt"))
                WriteBytes(folder + "/in.txt", "in folder " + std::to_string(i));
            SetTime(src + wxString::Format("f%zu.txt", i), times[(i + step) % n]);
            SetTime(folder + "/in.txt", times[(i + step + 1) % n]);
            SetTime(folder, times[(i + step + 2) % n]);
        }
        SetTime(src, times[step % 2 == 0 ? step : n - step - 1]);
    }

    // A backup of a source that did not change since the last one records
    // nothing.
    void ExpectNoChangeRecorded(const Job& job)
    {
        const wxString unchanged = BackUp(job, BackupTypeIncremental);
        ASSERT_FALSE(unchanged.empty());
        const ChangeRecords records = RecordsOf(unchanged);
        EXPECT_TRUE(records.patches.empty() && records.fileAdditions.empty() && records.folderStamps.empty())
            << records.patches.size() << " patched, " << records.folderStamps.size() << " folders stamped";
    }
};

}  // namespace

// The source, the backups and what is restored lie on a file system that
// holds every time of the table, in a mount namespace of the test's own;
// the work folder stays in the test's temporary folder, on the machine's
// own file system: where that is ext4, which holds no time before
// 1901-12-13, what passes through it must take its time from the archive.
TEST_F(FarTimesRoundTripTest, FilesFoldersAndTheJobsFolderKeepTheirTimesOnEveryRoute)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const quorvel::test::MemoryDrive drive(PathOf(""));
    ASSERT_TRUE(drive.IsMounted()) << drive.Failure();
    ASSERT_TRUE(HoldsTime(PathOf(""), kBefore1901));
    Job job = ListedJob("FarTimes", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const std::vector<int64_t> times = Times();
    const size_t n = times.size();

    struct Point {
        int type;
        wxString archive;
        StampedEntries source;
    };
    std::vector<Point> points;
    const auto backUp = [&](int type) {
        const wxString archive = BackUp(job, type);
        ASSERT_FALSE(archive.empty());
        points.push_back({type, archive, EntriesBelow(src)});
    };

    DateSource(src, times, 0);
    backUp(BackupTypeFull);
    ExpectNoChangeRecorded(job);

    // Every time moves to the next of the table (from one before 1980 to
    // another among them); a folder is added with a file of each time.
    ASSERT_TRUE(wxMkdir(src + "added", 0700));
    for (size_t i = 0; i < n; ++i)
        WriteDated(src + wxString::Format("added/a%zu.txt", i), "added " + std::to_string(i), times[i]);
    SetTime(src + "added", times[n - 1]);
    DateSource(src, times, 1);
    backUp(BackupTypeDifferential);
    const ChangeRecords differential = RecordsOf(points.back().archive);
    EXPECT_EQ(differential.patches.size(), 2 * n);
    EXPECT_EQ(differential.folderStamps.size(), n + 1);

    // Once more, and a file's bytes change too.
    WriteBytes(src + "f0.txt", "file 0, changed");
    DateSource(src, times, 2);
    backUp(BackupTypeIncremental);
    ExpectNoChangeRecorded(job);

    for (const Point& point : points) {
        SCOPED_TRACE(point.archive.utf8_string());
        const wxString restored = Restore(job, point.type, point.archive);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        ExpectSameEntries(EntriesBelow(restored), point.source);
        for (const auto& [name, entry] : point.source) {
            if (entry.folder)
                continue;
            SCOPED_TRACE(name);
            const wxString saved = SaveSnapshot(job, platform::NameOfBytes(name), point.archive);
            ASSERT_FALSE(saved.empty());
            EXPECT_EQ(StampedAt(platform::BytesOfName(saved)).modified, entry.modified);
        }
    }
}

// A full backup of an earlier version gave times before 1980 and after
// 2038 only a DOS date and time, and no other field: its restore gives the
// DOS time (the first DOS day for a time before 1980), and a differential
// against it finds those files unchanged, as it did.
TEST_F(FarTimesRoundTripTest, AnArchiveOfAnEarlierVersionRestoresAsItDid)
{
    Job job = ListedJob("Earlier", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const quorvel::test::DosMoment firstDosDay = quorvel::test::LocalDosMoment(1980, 1, 1, 0, 0, 0);
    const quorvel::test::DosMoment late = quorvel::test::LocalDosMoment(2040, 1, 1, 0, 0, 0);
    const quorvel::test::DosMoment inRange = quorvel::test::LocalDosMoment(2001, 9, 9, 1, 46, 40);
    struct Row {
        const char* name;
        int64_t modified;      // the source's
        uint32_t dosDateTime;  // what the entry records
        int64_t unixTime;      // its extended time stamp; -1 for none
        int64_t restored;
    };
    const std::vector<Row> rows = {
        {"before-1970.txt", -1, firstDosDay.dosDateTime, -1, firstDosDay.time},
        {"after-2038.txt", late.time + 1, late.dosDateTime, -1, late.time},
        {"in-range.txt", inRange.time + 1, inRange.dosDateTime, inRange.time + 1, inRange.time + 1},
    };
    std::vector<BuiltFile> files;
    for (const Row& row : rows) {
        const std::string content = std::string("content of ") + row.name;
        files.push_back({row.name, content, S_IFREG | 0644, row.dosDateTime, row.unixTime});
        WriteDated(src + row.name, content, row.modified);
        ASSERT_EQ(::chmod(wxString(src + row.name).fn_str(), 0644), 0);
    }
    const wxString full = ListBuiltFullBackup(job, files);

    const wxString restored = Restore(job, BackupTypeFull, full);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StampedAt(platform::BytesOfName(restored + row.name)).modified, row.restored);
    }

    const wxString changes = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(RecordsOf(changes).patches.empty());
}
