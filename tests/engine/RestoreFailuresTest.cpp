// Restores that cannot write everything, by every route (full, differential,
// incremental, single file): the job's folder that cannot be made, is not
// writable or is a link; a name of the other kind in the target; a change
// record that leads below a link; a full disk under the work folder or the
// saved file. Each names what could not be written and the system's reason,
// blames no archive that reads whole, and ends Failed with a last line (and
// status line) whose counts add up to the restored point's files, the
// backup's manifest not among them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "engine/Checksums.h"
#include "support/MountNamespace.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;

const char* KindOf(int type)
{
    return type == BackupTypeFull ? "Full" : type == BackupTypeDifferential ? "Differential" : "Incremental";
}

wxString Summary(int type, int restored, int notWritten, int damaged, int missing, int notBackedUp)
{
    return wxString::Format("%s backup restore failed: %d file(s) restored, %d not written, %d damaged, %d missing, "
                            "%d not backed up.",
                            KindOf(type), restored, notWritten, damaged, missing, notBackedUp);
}

std::string Crc32Of(const std::string& bytes)
{
    uint32_t state = 0;
    Crc32Update(state, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return Crc32ToHex(state);
}

// Mounts a tmpfs of `size` at the folder for the object's lifetime.
class SmallDisk {
public:
    SmallDisk(const wxString& folder, const char* size, unsigned long flags = 0) : folder(folder)
    {
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        mounted = ::mount("tmpfs", folder.fn_str(), "tmpfs", flags, (std::string("size=") + size).c_str()) == 0;
        EXPECT_TRUE(mounted) << std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted)
            ::umount2(folder.fn_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Writes a file into the disk until it is full.
    void Fill(const wxString& name) const
    {
        const int fd = ::open(wxString(folder + "/" + name).fn_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }

private:
    wxString folder;
    bool mounted = false;
};

class RestoreFailuresTest : public RequestsFixture {
protected:
    // The backups of a chain: full, differential, incremental.
    std::map<int, wxString> chain;

    // A full backup of `files`, then a differential that adds one file and
    // an incremental that adds another; returns the files of each point.
    std::map<int, Tree> MakeChain(const Job& job, const Tree& files)
    {
        for (const auto& [name, bytes] : files)
            WriteBytes(job.GetSource() + name, bytes);
        std::map<int, Tree> points;
        points[BackupTypeFull] = files;
        chain[BackupTypeFull] = BackUp(job, BackupTypeFull);
        WriteBytes(job.GetSource() + "added.txt", "added by the differential");
        points[BackupTypeDifferential] = points[BackupTypeFull];
        points[BackupTypeDifferential]["added.txt"] = "added by the differential";
        chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);
        WriteBytes(job.GetSource() + "later.txt", "added by the incremental");
        points[BackupTypeIncremental] = points[BackupTypeDifferential];
        points[BackupTypeIncremental]["later.txt"] = "added by the incremental";
        chain[BackupTypeIncremental] = BackUp(job, BackupTypeIncremental);
        for (const auto& [type, archive] : chain)
            EXPECT_FALSE(archive.empty()) << KindOf(type);
        return points;
    }

    std::vector<wxString> LinesOf(const Job& job) const
    {
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        return {lines.begin(), lines.end()};
    }

    bool AnyLine(const Job& job, const std::function<bool(const wxString&)>& match) const
    {
        const std::vector<wxString> lines = LinesOf(job);
        return std::any_of(lines.begin(), lines.end(), match);
    }

    // The restore ended Failed with `summary` as its last line and its
    // status line, blaming no archive.
    void ExpectFailedWith(const Job& job, const wxString& summary) const
    {
        const std::vector<wxString> lines = LinesOf(job);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), summary);
        EXPECT_EQ(LogWindowOf(job)->StatusText(), summary);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(AnyLine(job, [](const wxString& line) { return line.Contains("could not be read whole"); }));
        EXPECT_FALSE(AnyLine(job, [](const wxString& line) { return line.Contains("completed successfully"); }));
    }

    // Restores each backup of the chain into `chosen` (a folder that
    // exists) where nothing can be written; each names `line(kind)` and
    // counts every file of its point not written.
    void ExpectNothingWrittenByAnyRoute(const Job& job, const std::map<int, Tree>& points, const wxString& chosen,
                                        const std::function<wxString(const wxString& target)>& line)
    {
        for (const auto& [type, archive] : chain) {
            SCOPED_TRACE(KindOf(type));
            Restore(job, type, archive, chosen);
            const wxString target = chosen + "/" + job.GetTitle();
            EXPECT_TRUE(LogHas(job, line(target))) << line(target);
            ExpectFailedWith(job, Summary(type, 0, static_cast<int>(points.at(type).size()), 0, 0, 0));
        }
    }
};

}  // namespace

// The job's folder cannot be made in the chosen folder (a folder of another
// user's): it is named with the reason, and every file of the point is
// counted not written.
TEST_F(RestoreFailuresTest, AJobFolderThatCannotBeMadeNamesTheReasonAndCountsEveryFile)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Locked", ComparisonCrc32Checksum);
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    const wxString chosen = PathOf("theirs");
    ASSERT_TRUE(wxMkdir(chosen));
    ASSERT_EQ(::chmod(chosen.fn_str(), 0555), 0);
    ExpectNothingWrittenByAnyRoute(job, points, chosen, [](const wxString& target) {
        return "Folder \"" + target + "\" could not be written: Permission denied.";
    });
    ::chmod(chosen.fn_str(), 0755);
}

// The same on a disk mounted read-only.
TEST_F(RestoreFailuresTest, AJobFolderOnAReadOnlyDiskNamesTheReasonAndCountsEveryFile)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("ReadOnly", ComparisonCrc32Checksum);
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    const wxString chosen = PathOf("read-only");
    const SmallDisk disk(chosen, "1m", MS_RDONLY);
    ExpectNothingWrittenByAnyRoute(job, points, chosen, [](const wxString& target) {
        return "Folder \"" + target + "\" could not be written: Read-only file system.";
    });
}

// The job's folder inside the chosen one is a link to another folder: it is
// never followed, by any route.
TEST_F(RestoreFailuresTest, AJobFolderThatIsALinkIsNeverWrittenThrough)
{
    Job job = ListedJob("Linked", ComparisonCrc32Checksum);
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}, {"sub/b.txt", "b"}});
    const wxString chosen = PathOf("chosen");
    const wxString elsewhere = PathOf("elsewhere/");
    WriteBytes(elsewhere + "theirs.txt", "not the backup's");
    ASSERT_TRUE(wxMkdir(elsewhere + "empty"));
    ASSERT_TRUE(wxMkdir(chosen));
    ASSERT_EQ(::symlink(elsewhere.fn_str(), wxString(chosen + "/Linked").fn_str()), 0);

    ExpectNothingWrittenByAnyRoute(job, points, chosen, [](const wxString& target) {
        return "The restore target \"" + target + "\" is a symbolic link, which is not followed.";
    });
    std::set<wxString> emptyFolders;
    EXPECT_EQ(TreeOf(elsewhere, &emptyFolders), (Tree{{"theirs.txt", "not the backup's"}}));
    EXPECT_EQ(emptyFolders, std::set<wxString>{"empty"});
}

// A file of the user's where the full backup has an empty folder is named
// with the reason, and the restore, which wrote every file, ends Failed.
TEST_F(RestoreFailuresTest, AFileWhereTheBackupHasAnEmptyFolderIsNamedWithTheReason)
{
    Job job = ListedJob("EmptyFolder", ComparisonCrc32Checksum);
    ASSERT_TRUE(wxFileName::Mkdir(job.GetSource() + "empty", 0755, wxPATH_MKDIR_FULL));
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}});
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        const wxString chosen = PathOf(wxString("over-") + KindOf(type));
        const wxString target = chosen + "/EmptyFolder/";
        WriteBytes(target + "empty", "the user's file");
        Restore(job, type, archive, chosen);
        EXPECT_TRUE(LogHas(job, "Folder \"" + target + "empty\" was not made: a file of that name is in its place."));
        EXPECT_EQ(ReadBytes(target + "empty"), "the user's file");
        ExpectFailedWith(job, Summary(type, static_cast<int>(points.at(type).size()), 0, 0, 0, 0));
    }
}

// A made-up backup whose change record adds a file below a folder that is a
// link in the target: the file is not written through the link, and it is
// counted, recorded in the backup's files or not.
TEST_F(RestoreFailuresTest, AFileAddedBelowALinkInTheTargetIsCountedNotWritten)
{
    int n = 0;
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "recorded" : "not recorded");
        Job job = ListedJob(wxString::Format("BelowLink%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "a");
        const wxString full = BackUp(job, BackupTypeFull);
        const std::string records = "  <File name=\"a.txt\" checksum=\"" + Crc32Of("a") + "\"/>\n" +
                                    (recorded ? "  <File name=\"lnk/x.txt\" checksum=\"" + Crc32Of("x") + "\"/>\n"
                                              : std::string()) +
                                    "  <FolderForAddition folder=\"lnk\"/>\n"
                                    "  <FileForAddition source=\".newfiles/lnk/x.txt\" destination=\"lnk/x.txt\"/>\n";
        const std::string manifest =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
            job.GetTitle().utf8_string() + "\"/>\n  <JobSource Source=\"" + job.GetSource().utf8_string() +
            "\"/>\n  <JobType Type=\"Incremental\"/>\n  <DateTime>\n    <JobCreationDate "
            "Date=\"2030-01-01T10:00:00\"/>\n  </DateTime>\n  <AssociatedParentBackup ParentBackup=\"" +
            full.utf8_string() + "\"/>\n" + records + "</BackupInfo>\n";
        const wxString crafted = job.GetBackupFolder() + "_i" + job.GetTitle() + "_2030-01-01-10-00-00.zip";
        WriteBytes(crafted, quorvel::test::ZipBuilder()
                                .Add(".newfiles/lnk/x.txt", "x")
                                .Add(".quorvelinfo", manifest)
                                .Bytes());
        const wxString chosen = PathOf(wxString::Format("chosen-%d", n));
        const wxString target = chosen + "/" + job.GetTitle() + "/";
        const wxString elsewhere = PathOf(wxString::Format("elsewhere-%d/", n));
        ASSERT_TRUE(wxFileName::Mkdir(elsewhere, 0755, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(target, 0755, wxPATH_MKDIR_FULL));
        ASSERT_EQ(::symlink(elsewhere.fn_str(), wxString(target + "lnk").fn_str()), 0);

        Restore(job, BackupTypeIncremental, crafted, chosen);
        EXPECT_TRUE(LogHas(job, "Folder \"" + target +
                                    "lnk\" was not made: it or a folder on its way is a symbolic link, which is not "
                                    "followed."));
        EXPECT_TRUE(TreeOf(elsewhere).empty());
        EXPECT_EQ(ReadBytes(target + "a.txt"), "a");
        ExpectFailedWith(job, Summary(BackupTypeIncremental, 1, 1, 0, 0, 0));
    }
}

// A restore into the folder of another user's where the job's folder stands
// already: the point's files are counted, the manifest is not; the files
// that the manifest records as not backed up are counted as such, by the
// archive's manifest when the one restored could not be written.
TEST_F(RestoreFailuresTest, TheManifestIsNoFileOfThePointWhenItCannotBeWritten)
{
    const quorvel::test::OthersFolders theirs({{"QvJob", 0555}});
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("QvJob", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "locked.txt", "not readable when backed up");
    ::chmod(wxString(job.GetSource() + "locked.txt").fn_str(), 0);
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}, {"b.txt", "b"}});
    const wxString chosen = quorvel::test::OthersFolders::Root();
    ASSERT_FALSE(chosen.empty()) << "run as root, which makes the folders of another user";
    const wxString target = chosen + "/QvJob/";
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        Restore(job, type, archive, chosen);
        EXPECT_TRUE(LogHas(job, "File \"" + target + "b.txt\" could not be written: Permission denied."));
        ExpectFailedWith(job, Summary(type, 0, static_cast<int>(points.at(type).size()), 0, 0, 1));
    }

    // Without any manifest to be had, the entries tell; the manifest's own
    // is none of the files.
    const wxString damaged = PathOf("damaged-manifest.zip");
    WriteBytes(damaged, quorvel::test::ZipBuilder()
                            .Add("a.txt", "a")
                            .Add("b.txt", "b")
                            .Add(".quorvelinfo", "<?xml version=\"1.0\"?>\n<BackupInfo/>\n")
                            .Bytes());
    std::string bytes = ReadBytes(damaged);
    bytes[bytes.rfind("<BackupInfo/>") + 1] = 'X';
    WriteBytes(damaged, bytes);
    Restore(job, BackupTypeFull, damaged, chosen);
    EXPECT_TRUE(LogHas(job, "File \"" + target + ".quorvelinfo\" could not be written: Permission denied."));
    ExpectFailedWith(job, Summary(BackupTypeFull, 0, 2, 0, 0, 0));
}

// A manifest that cannot be read verifies nothing: the entries tell what
// was restored, the manifest not among them. One damaged in the archive
// leaves in its place a manifest that is not the backup's, which verifies
// nothing either.
TEST_F(RestoreFailuresTest, AManifestThatCannotBeReadIsNoRestoredFile)
{
    Job job = ListedJob("Unparsed", ComparisonCrc32Checksum);
    const wxString archive = PathOf("unparsed.zip");
    const std::string manifest = "<?xml version=\"1.0\"?>\n<BackupInfo/>\n";
    WriteBytes(archive, quorvel::test::ZipBuilder()
                            .Add("a.txt", "a")
                            .Add("b.txt", "b")
                            .Add(".quorvelinfo", manifest)
                            .Bytes());
    std::string bytes = ReadBytes(archive);
    bytes[bytes.rfind(manifest) + manifest.size() - 3] = 'X';
    const wxString damaged = PathOf("damaged.zip");
    WriteBytes(damaged, bytes);
    const wxString unparsed = PathOf("not-a-manifest.zip");
    WriteBytes(unparsed, quorvel::test::ZipBuilder()
                             .Add("a.txt", "a")
                             .Add("b.txt", "b")
                             .Add(".quorvelinfo", "no manifest at all")
                             .Bytes());
    const struct {
        const char* what;
        wxString archive;
        bool blamed;
    } cases[] = {{"not a manifest", unparsed, false}, {"damaged", damaged, true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString chosen = PathOf(wxString::Format("chosen-%d", ++n));
        // An earlier backup's manifest, which would find a.txt damaged.
        WriteBytes(chosen + "/Unparsed/.quorvelinfo", "<?xml version=\"1.0\"?>\n<BackupInfo>\n  <File name=\"a.txt\" "
                                                      "checksum=\"00000000\"/>\n</BackupInfo>\n");
        const wxString restored = Restore(job, BackupTypeFull, c.archive, chosen);
        EXPECT_EQ(ReadBytes(restored + "b.txt"), "b");
        EXPECT_TRUE(LogHas(job, "The backup information \"" + restored +
                                    ".quorvelinfo\" could not be read: no file was verified."));
        EXPECT_EQ(LogHas(job, "The backup \"" + c.archive + "\" could not be read whole."), c.blamed);
        EXPECT_EQ(LinesOf(job).back(), Summary(BackupTypeFull, 2, 0, 0, 0, 0));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
}

// A chain's patched file (its earlier version, or its patch, larger than a
// disk) is written straight into its place: a work folder on that disk
// fails no chain restore, while a restore into a folder on it names the
// file with the system's reason and counts it not written, blaming no
// archive. A single file's restore, which rebuilds the file in the work
// folder, names the full work folder.
TEST_F(RestoreFailuresTest, AFullDiskNamesTheFileItCouldNotTakeAndNoArchiveIsBlamed)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    const struct {
        const char* what;
        std::string first;    // big.bin at the full backup
        std::string changed;  // big.bin at the differential (and the incremental)
    } cases[] = {
        {"the earlier version does not fit", Pattern(3 << 20, 5), Pattern(3 << 20, 5).replace(100, 1, "x")},
        {"the patched blocks do not fit", Pattern(400 << 10, 6), Pattern(400 << 10, 6) + Pattern(500 << 10, 7)},
    };
    const wxString work = PathOf("work");
    const wxString small = PathOf("small");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", wxString());
        Job job = ListedJob(wxString::Format("WorkFull%d", ++n), ComparisonCrc32Checksum);
        const wxString src = job.GetSource();
        WriteBytes(src + "a.txt", "a");
        WriteBytes(src + "big.bin", c.first);
        chain[BackupTypeFull] = BackUp(job, BackupTypeFull);
        WriteBytes(src + "big.bin", c.changed);
        chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);
        WriteBytes(src + "later.txt", "later");
        chain[BackupTypeIncremental] = BackUp(job, BackupTypeIncremental);

        const SmallDisk workDisk(work, "512k");
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", work + "/");
        for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
            SCOPED_TRACE(KindOf(type));
            const wxString restored = Restore(job, type, chain[type]);
            EXPECT_EQ(ReadBytes(restored + "big.bin"), c.changed);
            EXPECT_TRUE(LogHas(job, wxString::Format("Restore from %s backup completed successfully.",
                                                     wxString(KindOf(type)).Lower())));

            const SmallDisk targetDisk(small, "512k");
            const wxString target = Restore(job, type, chain[type], small);
            EXPECT_TRUE(LogHas(job, "File \"" + target + "big.bin\" could not be written: No space left on device."));
            ExpectFailedWith(job, Summary(type, type == BackupTypeDifferential ? 1 : 2, 1, 0, 0, 0));
        }
        if (n > 1)
            continue;
        SCOPED_TRACE("single file");
        picker.pick = chain[BackupTypeDifferential];
        requestPrompts.saveTo = PathOf("saved.bin");
        engine->ShowSnapshots(src + "big.bin");
        ASSERT_TRUE(WaitForIdle());
        EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
        const std::vector<wxString> lines = LinesOf(job);
        EXPECT_TRUE(lines.back().StartsWith("File \"" + work + "/")) << lines.back();
        EXPECT_TRUE(lines.back().EndsWith("/big.bin\" could not be written: No space left on device.")) << lines.back();
        EXPECT_EQ(LogWindowOf(job)->StatusText(), lines.back());
        EXPECT_FALSE(AnyLine(job, [](const wxString& line) { return line.Contains("could not be read whole"); }));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
}

// A chain's restore reads the records of its steps straight from the
// archives: once its parents are found, a work folder whose disk is full
// stops no restore of a chain.
TEST_F(RestoreFailuresTest, AWorkFolderFullOnceTheChainIsFoundStopsNoRestore)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("NoRoom", ComparisonCrc32Checksum);
    const std::map<int, Tree> points = MakeChain(job, {{"a.txt", "a"}});
    const wxString work = PathOf("work");
    const SmallDisk disk(work, "1m");
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", work + "/");
    const struct {
        int type;
        const char* chainResolved;  // the line logged once the chain's parents are found
    } cases[] = {{BackupTypeDifferential, "Retrieving differential backup."},
                 {BackupTypeIncremental, "Reconstructing parent backup."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(KindOf(c.type));
        LogWindowOf(job)->onLine = [&](const wxString& line) {
            if (line == c.chainResolved)
                disk.Fill("filler");
        };
        const wxString restored = Restore(job, c.type, chain[c.type]);
        LogWindowOf(job)->onLine = nullptr;
        wxRemoveFile(work + "/filler");
        EXPECT_EQ(Restored(restored), points.at(c.type));
        EXPECT_TRUE(LogHas(job, wxString::Format("Restore from %s backup completed successfully.",
                                                 wxString(KindOf(c.type)).Lower())));
    }
}

// A single file saved onto a full disk: the message and the log name the
// reason, and nothing is left there.
TEST_F(RestoreFailuresTest, ASnapshotSavedOntoAFullDiskNamesTheReason)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("SavedFull", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "big.bin", Pattern(2 * 1024 * 1024, 3));
    picker.pick = BackUp(job, BackupTypeFull);
    const wxString disk = PathOf("usb");
    const SmallDisk mounted(disk, "1m");
    requestPrompts.saveTo = disk + "/big.bin";
    engine->ShowSnapshots(job.GetSource() + "big.bin");
    ASSERT_TRUE(WaitForIdle());

    const wxString line =
        "The snapshot could not be saved to \"" + requestPrompts.saveTo + "\": No space left on device.";
    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, line);
    EXPECT_EQ(requestPrompts.messages[0].icon, RequestPrompts::Icon::Error);
    EXPECT_EQ(LinesOf(job).back(), line);
    EXPECT_EQ(LogWindowOf(job)->StatusText(), line);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(TreeOf(disk).empty()) << "no partial file is left";
}

// A single file whose earlier version fills the work folder's disk: the
// change records of the backup after it cannot be unpacked there, which is
// named with the system's reason, and no archive is blamed.
TEST_F(RestoreFailuresTest, ASnapshotWhoseWorkFolderFillsBeforeAStepsRecordsBlamesNoArchive)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("SnapshotNoRoom", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Exactly the disk's size: it fits, and nothing else does.
    const std::string first = Pattern(1 << 20, 8);
    WriteBytes(src + "big.bin", first);
    chain[BackupTypeFull] = BackUp(job, BackupTypeFull);
    WriteBytes(src + "big.bin", std::string(first).replace(100, 1, "x"));
    chain[BackupTypeDifferential] = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(chain[BackupTypeDifferential].empty());

    const wxString work = PathOf("work");
    const SmallDisk disk(work, "1m");
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", work + "/");
    picker.pick = chain[BackupTypeDifferential];
    requestPrompts.saveTo = PathOf("saved.bin");
    engine->ShowSnapshots(src + "big.bin");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    const std::vector<wxString> lines = LinesOf(job);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().EndsWith(".quorvelinfo\" could not be written: No space left on device."))
        << lines.back();
    EXPECT_EQ(LogWindowOf(job)->StatusText(), lines.back());
    EXPECT_FALSE(AnyLine(job, [](const wxString& line) { return line.Contains("could not be read whole"); }));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
}

// A restore into an earlier one on a disk made read-only since writes
// nothing: each file is named with the reason, and a folder whose mode and
// time could not be set is not called restored, by every route.
TEST_F(RestoreFailuresTest, ARestoreOntoADiskMadeReadOnlySaysOnlyWhatHappened)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("Bench", ComparisonCrc32Checksum);
    ASSERT_TRUE(wxFileName::Mkdir(job.GetSource() + ".ssh", 0700, wxPATH_MKDIR_FULL));
    const std::map<int, Tree> points = MakeChain(job, {{".ssh/id_ed25519", "key"}, {"a.txt", "a"}});
    const wxString chosen = PathOf("usb");
    const SmallDisk disk(chosen, "1m");
    const wxString target = chosen + "/Bench";
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        ASSERT_EQ(::mount(nullptr, chosen.fn_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
        Restore(job, type, archive, chosen);
        ASSERT_EQ(::mount(nullptr, chosen.fn_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);

        Restore(job, type, archive, chosen);
        EXPECT_TRUE(LogHas(job, "File \"" + target + "/a.txt\" could not be written: Read-only file system."));
        for (const wxString& folder : {target, target + "/.ssh"})
            EXPECT_TRUE(LogHas(job, "The permissions and modification time of the folder \"" + folder +
                                        "\" could not be set: Read-only file system."))
                << folder;
        EXPECT_FALSE(AnyLine(job, [](const wxString& line) { return line.Contains("was restored"); }));
        ExpectFailedWith(job, Summary(type, 0, static_cast<int>(points.at(type).size()), 0, 0, 0));
    }
}

// On a drive that does not tell upper from lower case (FAT), two files of
// one folder whose names differ only in case are one file: the first
// written is restored, the second named and counted not written, by every
// route, into a new folder or an earlier restore. A drive that tells case
// takes both.
TEST_F(RestoreFailuresTest, TwoNamesThatADriveTakesForOneAreNamedAndTheFirstIsKept)
{
    if (quorvel::test::RanInMountNamespaceOfItsOwn())
        return;
    Job job = ListedJob("Cased", ComparisonCrc32Checksum);
    const std::map<int, Tree> points =
        MakeChain(job, {{"docs/README", "upper"}, {"docs/readme", "lower"}, {"docs/other.txt", "other"}});
    // The full backup's walk gives the order in which the two are written.
    const std::vector<wxString> entries = EntriesOf(chain[BackupTypeFull]);
    const bool upperFirst = std::find(entries.begin(), entries.end(), "docs/README") <
                            std::find(entries.begin(), entries.end(), "docs/readme");
    const wxString first = upperFirst ? "docs/README" : "docs/readme";
    const wxString second = upperFirst ? "docs/readme" : "docs/README";
    const wxString usb = PathOf("usb");
    ASSERT_TRUE(wxMkdir(usb));
    const quorvel::test::FatDrive drive(PathOf("usb.img"), usb);
    ASSERT_TRUE(drive.IsMounted()) << drive.Failure();
    for (const auto& [type, archive] : chain) {
        SCOPED_TRACE(KindOf(type));
        const wxString chosen = usb + "/" + KindOf(type);
        const wxString target = chosen + "/Cased/";
        for (const char* into : {"a new folder", "an earlier restore"}) {
            SCOPED_TRACE(into);
            Restore(job, type, archive, chosen);
            EXPECT_TRUE(LogHas(job, "File \"" + target + second + "\" was not written: \"" + target + first +
                                        "\" of the backup has the same name on this drive."));
            EXPECT_EQ(ReadBytes(target + first), points.at(type).at(first));
            EXPECT_EQ(ReadBytes(target + "docs/other.txt"), "other");
            ExpectFailedWith(job, Summary(type, static_cast<int>(points.at(type).size()) - 1, 1, 0, 0, 0));
        }

        const wxString cased = PathOf(wxString("cased-") + KindOf(type));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Restored(Restore(job, type, archive, cased)), points.at(type));
            EXPECT_NE(StatusOf(job), JobStatusFailed);
        }
    }
}
