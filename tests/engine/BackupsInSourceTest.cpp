// Jobs whose backups land inside their own source: every backup kind
// leaves the job's own backups out of its walk, whatever path names them,
// and logs what it left out; and a file that grows while a backup reads it
// is stored at the length it had when it was opened.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "engine/BackupChain.h"
#include "engine/Checksums.h"
#include "jobs/JobManager.h"
#include "jobs/SourceStatistics.h"
#include "support/WaitLimits.h"
#include "ChangesFixture.h"
#include "support/MountNamespace.h"

namespace {

using namespace quorvel::test::changes;

constexpr size_t kMiB = size_t(1) << 20;

const char* const kDestinationInside = "the job's destination, which lies inside its source";
const char* const kBackupsInSource = "the job's backups, kept in its source";
const char* const kBackupFolderInside = "the job's backup folder, which lies inside its source";

wxString LeftOutLine(const wxString& shown, const char* why)
{
    return wxString::Format("Left out of the backup: \"%s\" (%s).", shown, why);
}

std::string Crc32Of(const std::string& bytes)
{
    uint32_t state = 0;
    Crc32Update(state, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return Crc32ToHex(state);
}

// The tree without what lies below `prefix` (a folder, ending with '/').
Tree Without(Tree tree, const wxString& prefix)
{
    for (auto file = tree.begin(); file != tree.end();)
        file = file->first.StartsWith(prefix) ? tree.erase(file) : std::next(file);
    return tree;
}

class BackupsInSourceTest : public ChangesFixture {
protected:
    // Lists the job as it is, in place of an earlier test's job of its title.
    Job Listed(const Job& job)
    {
        JobManager* jobs = Manager::Instance()->GetJobManager();
        jobs->DeleteJob(-1, job);
        EXPECT_TRUE(jobs->AddToJobsList(job));
        return job;
    }

    // Backs up, and expects the backup to end "Completed Successfully" with
    // an archive that holds nothing below `leftOut`, and its log to name
    // what it left out in `line` (and nothing when `line` is empty).
    wxString BackUpLeavingOut(const Job& job, int type, const wxString& leftOut, const wxString& line)
    {
        const wxString archive = BackUp(job, type);
        EXPECT_FALSE(archive.empty());
        int named = 0;
        for (const wxString& logged : LogWindowOf(job)->GetLogLines()) {
            named += logged == line ? 1 : 0;
            EXPECT_TRUE(logged == line || !logged.StartsWith("Left out")) << logged;
        }
        EXPECT_EQ(named, line.empty() ? 0 : 1);
        const std::vector<wxString> notes = Notifications();
        EXPECT_TRUE(!notes.empty() && notes.back().Contains(BackupEngine::GetBackupTypeName(type) +
                                                            " Creation Completed Successfully"))
            << (notes.empty() ? wxString() : notes.back());
        if (archive.empty())
            return archive;
        for (const wxString& entry : EntriesOf(archive)) {
            EXPECT_FALSE(entry.StartsWith(leftOut)) << entry;
            EXPECT_FALSE(entry.Contains(".zip")) << entry;
        }
        return archive;
    }

    // Restores the archive and compares it with the tree expected.
    void ExpectRestores(const Job& job, int type, const wxString& archive, const Tree& expected)
    {
        ExpectSameTree(Restored(Restore(job, type, archive)), expected);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
};

}  // namespace

// The destination a folder of the source: three full backups one after the
// other, then a differential and an incremental, each store the source
// alone, a folder whose name begins with the destination's included.
TEST_F(BackupsInSourceTest, BackupsOfASourceThatHoldsTheirDestinationHoldTheSourceAlone)
{
    Job job = MakeJob("Home");
    const wxString src = job.GetSource();
    ASSERT_TRUE(wxFileName::Mkdir(src + "Backups", 0700));
    job.SetDestination(src + "Backups");
    job = Listed(job);
    for (int i = 0; i < 3; ++i)
        WriteBytes(src + wxString::Format("file-%d.bin", i), Pattern(2 * kMiB, static_cast<unsigned>(i)));
    WriteBytes(src + "Backups2/beside.txt", "a folder beside the destination");
    WriteBytes(src + "Backups.txt", "a file beside the destination");
    const uint64_t sourceBytes = 6 * kMiB + 64;

    struct Point {
        int type;
        wxString archive;
        Tree expected;
    };
    std::vector<Point> points;
    const auto backUp = [&](int type) {
        SCOPED_TRACE(wxString::Format("backup %d", static_cast<int>(points.size())).utf8_string());
        const wxString archive =
            BackUpLeavingOut(job, type, "Backups/", LeftOutLine("Backups/", kDestinationInside));
        ASSERT_FALSE(archive.empty());
        EXPECT_LT(wxFileName::GetSize(archive).GetValue(), sourceBytes + 64 * 1024);
        points.push_back({type, archive, Without(TreeOf(src), "Backups/")});
    };
    for (int i = 0; i < 3; ++i)
        backUp(BackupTypeFull);
    WriteBytes(src + "file-1.bin", Pattern(2 * kMiB, 11));
    backUp(BackupTypeDifferential);
    WriteBytes(src + "added.txt", "added");
    backUp(BackupTypeIncremental);

    for (const Point& point : points) {
        SCOPED_TRACE(point.archive.utf8_string());
        EXPECT_EQ(point.expected.count("Backups2/beside.txt"), 1u);
        ExpectRestores(job, point.type, point.archive, point.expected);
    }
}

// How the job's backups come to lie in the source does not matter, nor how
// the paths are spelled: the real folders decide.
TEST_F(BackupsInSourceTest, TheJobsOwnBackupsAreLeftOutWhateverPathNamesThem)
{
    struct Case {
        const char* what;
        // Sets the job's source and destination; `real` is the source's real
        // folder, ending with the separator, `own` names what the case makes
        // outside the source.
        std::function<void(Job& job, const wxString& real, const wxString& own)> place;
        wxString leftOut;  // below the source; "%s" stands for the job's title
        const char* why;
    };
    const Case cases[] = {
        {"the destination is the source",
         [](Job& job, const wxString& real, const wxString&) { job.SetDestination(real); }, "Quorvel/",
         kBackupsInSource},
        {"the destination named through a link",
         [](Job& job, const wxString& real, const wxString& own) {
             wxFileName::Mkdir(real + "Backups", 0700);
             ASSERT_EQ(::symlink((real + "Backups").fn_str(), own.fn_str()), 0);
             job.SetDestination(own);
         },
         "Backups/", kDestinationInside},
        {"the source named through a link",
         [](Job& job, const wxString& real, const wxString& own) {
             ASSERT_EQ(::symlink(real.fn_str(), own.fn_str()), 0);
             job.SetSource(own);
             wxFileName::Mkdir(real + "Backups", 0700);
             job.SetDestination(real + "Backups");
         },
         "Backups/", kDestinationInside},
        {"the destination spelled with . and ..",
         [](Job& job, const wxString& real, const wxString&) {
             wxFileName::Mkdir(real + "Backups", 0700);
             job.SetDestination(real + "sub/.././Backups/");
         },
         "Backups/", kDestinationInside},
        {"only the backup folder lies in the source",
         [](Job& job, const wxString& real, const wxString& own) {
             wxFileName::Mkdir(own, 0700);
             ASSERT_EQ(::symlink((real + "store").fn_str(), (own + "/Quorvel").fn_str()), 0);
             job.SetDestination(own);
         },
         "store/%s/", kBackupFolderInside},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString title = wxString::Format("Placed%d", ++n);
        Job job = MakeJob(title);
        const wxString real = job.GetSource();
        WriteBytes(real + "a.txt", "first");
        WriteBytes(real + "sub/b.txt", "below");
        WriteBytes(real + "store/kept.txt", "kept");
        WriteBytes(real + "QuorvelNotes/n.txt", "a folder whose name begins with the backups'");
        WriteBytes(real + "Backups2/beside.txt", "a folder whose name begins with the destination's");
        c.place(job, real, PathOf(title + "-outside"));
        job = Listed(job);
        const wxString leftOut = wxString::Format(c.leftOut, title);

        const wxString line = LeftOutLine(leftOut, c.why);
        BackUpLeavingOut(job, BackupTypeFull, leftOut, line);
        WriteBytes(real + "a.txt", "second");
        const wxString differential = BackUpLeavingOut(job, BackupTypeDifferential, leftOut, line);
        const Tree expected = Without(TreeOf(real), leftOut);
        EXPECT_TRUE(expected.count("store/kept.txt") && expected.count("QuorvelNotes/n.txt") &&
                    expected.count("Backups2/beside.txt"));
        ExpectRestores(job, BackupTypeDifferential, differential, expected);
    }
}

// A second mount of the same file system reaches the job's backups by a
// path that no spelling of the destination names: the real folders decide
// still. Every backup kind stores the source alone and restores it, and the
// source's statistics count it alone.
TEST_F(BackupsInSourceTest, TheJobsOwnBackupsReachedThroughAnotherMountAreLeftOut)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    struct Case {
        const char* what;
        // Mounts what the case needs and sets the job's destination; `real`
        // is the source, ending with the separator.
        std::function<std::vector<std::unique_ptr<quorvel::test::BindMount>>(Job& job, const wxString& real)> place;
        wxString line;  // "%s" stands for the job's title
        std::vector<wxString> leftOut;
    };
    const auto bind = [](const wxString& folder, const wxString& point) {
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(point, 0700, wxPATH_MKDIR_FULL);
        auto mount = std::make_unique<quorvel::test::BindMount>(folder, point);
        EXPECT_TRUE(mount->IsMounted()) << mount->Failure();
        return mount;
    };
    const Case cases[] = {
        {"the destination a mount of a folder of the source",
         [&](Job& job, const wxString& real) {
             std::vector<std::unique_ptr<quorvel::test::BindMount>> mounts;
             mounts.push_back(bind(real + "Backups", PathOf("mnt/b")));
             job.SetDestination(PathOf("mnt/b"));
             return mounts;
         },
         LeftOutLine("Backups/", kDestinationInside), {"Backups/"}},
        {"the destination inside the source and mounted inside it again",
         [&](Job& job, const wxString& real) {
             std::vector<std::unique_ptr<quorvel::test::BindMount>> mounts;
             mounts.push_back(bind(real + "Backups", real + "mirror"));
             job.SetDestination(real + "Backups");
             return mounts;
         },
         "Left out of the backup: \"Backups/\" (" + wxString(kDestinationInside) + "), \"mirror/\" (" +
             kDestinationInside + ").",
         {"Backups/", "mirror/"}},
        {"the backup folder mounted inside the source",
         [&](Job& job, const wxString& real) {
             std::vector<std::unique_ptr<quorvel::test::BindMount>> mounts;
             job.SetDestination(PathOf("elsewhere"));
             mounts.push_back(bind(job.GetBackupFolder(), real + "store"));
             return mounts;
         },
         LeftOutLine("store/", kBackupFolderInside), {"store/"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = MakeJob(wxString::Format("Mounted%d", ++n));
        const wxString real = job.GetSource();
        const auto mounts = c.place(job, real);
        job = Listed(job);
        WriteBytes(real + "a.bin", Pattern(kMiB, 1));
        WriteBytes(real + "sub/b.txt", "below");
        const auto sourceAlone = [&] {
            Tree tree = TreeOf(real);
            for (const wxString& leftOut : c.leftOut)
                tree = Without(tree, leftOut);
            return tree;
        };
        const size_t sourceFiles = sourceAlone().size();
        // Nothing below a folder left out is stored, whatever the archive's
        // kind ("Backups/..." in a full backup, ".newfiles/Backups/..." in
        // the others).
        const auto backUp = [&](int type) {
            const wxString archive = BackUpLeavingOut(job, type, c.leftOut.front(), c.line);
            for (const wxString& entry : archive.empty() ? std::vector<wxString>() : EntriesOf(archive)) {
                wxString stored = entry;
                stored.StartsWith(".newfiles/", &stored);
                for (const wxString& leftOut : c.leftOut)
                    EXPECT_FALSE(stored.StartsWith(leftOut)) << entry;
            }
            ExpectRestores(job, type, archive, sourceAlone());
        };

        for (int i = 0; i < 3; ++i)
            backUp(BackupTypeFull);
        const SourceStatistics counted = CountJobSource(job);
        EXPECT_EQ(counted.fileCount, 2);
        EXPECT_EQ(counted.size, kMiB + 5);
        WriteBytes(real + "a.bin", Pattern(kMiB, 2));
        backUp(BackupTypeDifferential);
        WriteBytes(real + "added.txt", "added");
        backUp(BackupTypeIncremental);
        EXPECT_EQ(sourceAlone().size(), sourceFiles + 1);
    }
}

// The folder walk of differential and incremental backups, which finds the
// folders added and deleted, leaves the job's backups out as the file walk
// does: empty folders beside the archives are neither recorded nor
// restored, while an empty folder of the user's is.
TEST_F(BackupsInSourceTest, EmptyFoldersAmongTheJobsBackupsAreNotRecordedAsAdded)
{
    Job job = MakeJob("EmptyBeside");
    const wxString src = job.GetSource();
    ASSERT_TRUE(wxFileName::Mkdir(src + "Backups", 0700));
    job.SetDestination(src + "Backups");
    job = Listed(job);
    WriteBytes(src + "a.txt", "first");
    const wxString line = LeftOutLine("Backups/", kDestinationInside);
    BackUpLeavingOut(job, BackupTypeFull, "Backups/", line);
    ASSERT_TRUE(wxFileName::Mkdir(src + "Backups/empty", 0700));
    ASSERT_TRUE(wxFileName::Mkdir(job.GetBackupFolder() + "empty", 0700));

    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        SCOPED_TRACE(BackupEngine::GetBackupTypeName(type).utf8_string());
        const wxString mine = wxString::Format("empty-%d", type);
        ASSERT_TRUE(wxFileName::Mkdir(src + mine, 0700));
        const wxString archive = BackUpLeavingOut(job, type, "Backups/", line);
        int added = 0;
        for (const wxString& logged : LogWindowOf(job)->GetLogLines()) {
            if (!logged.StartsWith("Folder added"))
                continue;
            EXPECT_FALSE(logged.Contains("Backups")) << logged;
            added += logged.EndsWith("\"" + mine + "\"") ? 1 : 0;
        }
        EXPECT_EQ(added, 1);
        const wxString restored = Restore(job, type, archive);
        EXPECT_TRUE(wxDirExists(restored + mine));
        EXPECT_FALSE(wxDirExists(restored + "Backups"));
    }
}

// A source whose backups lie elsewhere leaves nothing out and says nothing
// of it.
TEST_F(BackupsInSourceTest, NothingIsLeftOutOfASourceThatHoldsNoneOfItsBackups)
{
    Job job = MakeJob("Apart");
    const wxString src = job.GetSource();
    // The source inside the destination, beside the job's backups.
    job.SetDestination(ParentFolder(src.Left(src.length() - 1)));
    job = Listed(job);
    WriteBytes(src + "Quorvel/a.txt", "a folder named as the backups' folder");
    const wxString archive = BackUpLeavingOut(job, BackupTypeFull, "none/", wxString());
    ExpectRestores(job, BackupTypeFull, archive, TreeOf(src));
}

namespace {

// True when a descriptor of this process open on `path` has been read from.
bool IsBeingRead(const std::string& path)
{
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir("/proc/self/fd"), ::closedir);
    while (const dirent* entry = folder ? ::readdir(folder.get()) : nullptr) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0 || std::string(target, static_cast<size_t>(length)) != path)
            continue;
        std::ifstream info(std::string("/proc/self/fdinfo/") + entry->d_name);
        std::string key;
        long long position = 0;
        if (info >> key >> position && key == "pos:" && position > 0)
            return true;
    }
    return false;
}

// Watches one file for being closed after reading, so that a test can tell
// a read still going on from one already ended.
class ReadEndWatch {
public:
    explicit ReadEndWatch(const wxString& path)
        : canonical(CanonicalPath(path)), watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (watch >= 0)
            ::inotify_add_watch(watch, canonical.c_str(), IN_CLOSE_NOWRITE);
    }
    ~ReadEndWatch()
    {
        if (watch >= 0)
            ::close(watch);
    }

    // Waits until the file is being read (true) or a read of it has ended
    // (false, at once), within the wait limit.
    bool WaitUntilBeingRead()
    {
        const auto limit = std::chrono::steady_clock::now() + quorvel::test::EventWaitLimit();
        while (std::chrono::steady_clock::now() < limit) {
            if (IsBeingRead(canonical))
                return true;
            if (ReadEnded())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

private:
    bool ReadEnded()
    {
        alignas(inotify_event) char events[4096];
        return watch >= 0 && ::read(watch, events, sizeof events) > 0;
    }

    std::string canonical;
    int watch;
};

}  // namespace

// A file that grows while it is read: the backup stores it as it was when
// it was opened, and its manifest records that size and checksum; the next
// backup takes the bytes added.
TEST_F(BackupsInSourceTest, AFileThatGrowsWhileItIsReadIsStoredAtItsOpenedLength)
{
    Job job = ListedJob("Growing", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Larger than what the archive writer reads ahead of the entries it
    // has written: while the walk is held, the file is part read.
    const std::string opened = Pattern(16 * kMiB, 5);
    const std::string added = Pattern(kMiB, 6);
    WriteBytes(src + "next.txt", "found after big.bin");

    // The walk finds the next file once big.bin is handed to the reader;
    // it is held there until big.bin is being read, and big.bin grows. The
    // writer may take big.bin's first piece as soon as it is handed over
    // and store the file whole before the walk goes on (a loaded machine
    // can pause the walk that long): then the file was read before it grew,
    // and the backup is made again.
    bool beingRead = false;
    wxString full;
    for (int attempt = 0; attempt < 5 && !beingRead; ++attempt) {
        WriteBytes(src + "big.bin", opened);
        ReadEndWatch watch(src + "big.bin");
        factory.onLine = [&](const wxString& line) {
            if (line != "Found: \"next.txt\".")
                return;
            beingRead = watch.WaitUntilBeingRead();
            if (beingRead)
                std::ofstream(std::string((src + "big.bin").utf8_string()), std::ios::app | std::ios::binary) << added;
        };
        full = BackUp(job, BackupTypeFull);
        factory.onLine = nullptr;
    }
    ASSERT_TRUE(beingRead);
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(Notifications().back().Contains("Full Backup Creation Completed Successfully"));

    wxFFileInputStream file(full);
    wxZipInputStream zip(file);
    std::string manifest;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        if (entry->GetName() == "big.bin") {
            EXPECT_EQ(static_cast<uint64_t>(entry->GetSize()), opened.size());
            EXPECT_EQ(Crc32ToHex(entry->GetCrc()), Crc32Of(opened));
        } else if (entry->GetName() == ".quorvelinfo") {
            char buffer[4096];
            while (zip.Read(buffer, sizeof buffer).LastRead() > 0)
                manifest.append(buffer, zip.LastRead());
        }
    }
    EXPECT_NE(manifest.find("<File name=\"big.bin\" checksum=\"" + Crc32Of(opened) + "\" size=\"" +
                            std::to_string(opened.size()) + "\"/>"),
              std::string::npos)
        << manifest;
    Tree expected = TreeOf(src);
    expected["big.bin"] = opened;
    ExpectRestores(job, BackupTypeFull, full, expected);
    EXPECT_TRUE(LogHas(job, "Restore from full backup completed successfully."));

    const wxString differential = BackUp(job, BackupTypeDifferential);
    ExpectRestores(job, BackupTypeDifferential, differential, TreeOf(src));
    EXPECT_EQ(TreeOf(src).at("big.bin"), opened + added);
}
