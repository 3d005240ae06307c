// The manifest, the archive and the log of a differential or incremental
// backup, exactly as written; the catalogue refreshed from the backup
// folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/regex.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/FileUtil.h"
#include "platform/FileStamps.h"
#include "engine/ComparisonEngine.h"
#include "engine/ReferenceTree.h"
#include "support/StoppedCalls.h"
#include "support/ZipBuilder.h"
#include "ChangesFixture.h"
#include "engine/ShadowCopyHelper.h"

namespace {

using namespace quorvel::test::changes;

// Fixture for these tests; it adds only a way to read an archive's manifest as raw bytes, so a
// test can compare its exact text.
class ChangesManifestTest : public ChangesFixture {
protected:
    std::string ManifestOf(const wxString& archive)
    {
        wxString info;
        // Each archive's manifest is extracted into its own folder, named after the archive's last
        // path component, so reading the manifests of two archives in one test keeps them apart.
        EXPECT_TRUE(BackupEngine::ExtractBackupInfo(archive, PathOf(wxString("manifest-") + LastPathComponent(archive)), info));
        return ReadBytes(info);
    }
};

// The CRC-32 of a file as text, in the form the expected manifests below put in each File record's
// checksum attribute.
std::string Crc(const wxString& path)
{
    return FileCrc32(path).utf8_string();
}

// The permission bits and the modification time of a folder as its record
// in a manifest gives them.
std::string ModeText(const wxString& folder)
{
    platform::FileStamp stamp;
    EXPECT_TRUE(platform::StampOf(folder, stamp));
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits; for example a folder whose mode is 040700 prints as "0700".
    return wxString::Format("%04o", stamp.mode & 07777).utf8_string();
}

std::string TimeText(const wxString& folder)
{
    platform::FileStamp stamp;
    EXPECT_TRUE(platform::StampOf(folder, stamp));
    // The modification time is printed as a plain decimal number, as the SourceFolder record's
    // Modified attribute gives it.
    return std::to_string(stamp.modified);
}

}  // namespace

TEST_F(ChangesManifestTest, TheDifferentialManifestListsFilesThenEachKindOfChange)
{
    // The source holds one file or folder for each fate a differential can record: unchanged,
    // modified, deleted, inside a deleted folder, added in a new folder, and a new folder left
    // empty.
    Job job = ListedJob("Format", ComparisonByteByByte);
    const wxString src = job.GetSource();
    WriteBytes(src + "same.txt", "same");
    WriteBytes(src + "mod.txt", "old");
    WriteBytes(src + "del.txt", "deleted");
    WriteBytes(src + "olddir/x.txt", "x");
    const wxString full = BackUp(job, BackupTypeFull);

    WriteBytes(src + "mod.txt", "new");
    WriteBytes(src + "add/new.txt", "added");
    wxRemoveFile(src + "del.txt");
    RemoveTree(std::string((src + "olddir").utf8_string()));
    // emptynew holds no file, so it shows up only in the folder records and as a folder entry of
    // the archive.
    wxFileName::Mkdir(src + "emptynew", 0700);
    const wxString archive = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(archive.empty());

    std::string manifest = ManifestOf(archive);
    // The creation date differs on every run, so it is masked before the comparison; the parent's
    // path is known from the full backup and is left as it is.
    manifest = std::regex_replace(manifest, std::regex("Date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\""),
                                  "Date=\"D\"");
    // The File records list only what the source holds now, sorted by name here, so del.txt and
    // olddir/x.txt appear only as deletions; the whole text is compared, so any change of order or
    // spacing fails the test.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<BackupInfo>\n"
        "  <JobName Title=\"Format\"/>\n"
        "  <JobSource Source=\"" + src.utf8_string() + "\"/>\n"
        "  <SourceFolder Mode=\"" + ModeText(src) + "\" Modified=\"" + TimeText(src) + "\"/>\n"
        "  <JobType Type=\"Differential\"/>\n"
        "  <DateTime>\n"
        "    <JobCreationDate Date=\"D\"/>\n"
        "  </DateTime>\n"
        "  <AssociatedParentBackup ParentBackup=\"" + full.utf8_string() + "\"/>\n"
        "  <File name=\"add/new.txt\" checksum=\"" + Crc(src + "add/new.txt") + "\"/>\n"
        "  <File name=\"mod.txt\" checksum=\"" + Crc(src + "mod.txt") + "\"/>\n"
        "  <File name=\"same.txt\" checksum=\"" + Crc(src + "same.txt") + "\"/>\n"
        "  <FileToBePatched destination=\"mod.txt\" patchdata=\".patchdata/1.qvpinf\"/>\n"
        "  <FileForAddition source=\".newfiles/add/new.txt\" destination=\"add/new.txt\"/>\n"
        "  <FileForDeletion file=\"olddir/x.txt\"/>\n"
        "  <FileForDeletion file=\"del.txt\"/>\n"
        "  <FolderForAddition folder=\"add\"/>\n"
        "  <FolderForAddition folder=\"emptynew\"/>\n"
        "  <FolderForDeletion folder=\"olddir\"/>\n"
        "  <FolderToBeStamped folder=\"add\" source=\".newfiles/add\"/>\n"
        "  <FolderToBeStamped folder=\"emptynew\" source=\".newfiles/emptynew\"/>\n"
        "</BackupInfo>\n";
    EXPECT_EQ(manifest, expected);

    // The added folders' entries, which carry their modes and times, come
    // first.
    const std::vector<wxString> entries = EntriesOf(archive);
    // Six entries: two folder entries, the one added file, the patch information, one patch data
    // entry and the manifest; same.txt is unchanged and is not stored.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], ".newfiles/add/");
    EXPECT_EQ(entries[1], ".newfiles/emptynew/");
    EXPECT_EQ(entries[2], ".newfiles/add/new.txt");
    EXPECT_EQ(entries[3], ".patchdata/1.qvpinf");
    // The patch data entry's name ends in ten random lowercase letters, so it is matched by
    // pattern and not by text.
    EXPECT_TRUE(wxRegEx("^\\.patchdata/1[a-z]{10}$").Matches(entries[4])) << entries[4];
    EXPECT_EQ(entries[5], ".quorvelinfo");

    // LogHas compares whole lines exactly, but each line may stand anywhere in the log; the order
    // is not checked here.
    for (const char* line : {"Differential backup beginning.", "Analyzing the last full backup.",
                             "Generating backup information.", "File modified since the last full backup: \"mod.txt\"",
                             "File added since the last full backup: \"add/new.txt\"",
                             "File deleted since the last full backup: \"del.txt\"",
                             "Folder added since the last full backup: \"add\"",
                             "Folder added since the last full backup: \"emptynew\"",
                             "Folder deleted since the last full backup: \"olddir\"",
                             "Saving changes made since the last full backup...", "Saving backup.",
                             "Differential backup completed successfully.", "Performing post-backup actions."})
        EXPECT_TRUE(LogHas(job, line)) << line;

    // An incremental says "since the last backup" and names the newest
    // backup as its parent.
    WriteBytes(src + "same.txt", "changed");
    // The incremental is made after the differential, so its parent must be the differential's
    // archive and not the full one.
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    EXPECT_TRUE(LogHas(job, "File modified since the last backup: \"same.txt\""));
    EXPECT_TRUE(LogHas(job, "Saving changes made since the last backup..."));
    EXPECT_TRUE(LogHas(job, "Incremental backup completed successfully."));
    EXPECT_NE(ManifestOf(incremental).find("ParentBackup=\"" + archive.utf8_string() + "\""), std::string::npos);
}

// Names that XML must escape, in every kind of record, read back the same.
// The manifest cannot be written into the work folder: the backup fails,
// naming the manifest's file and the system's reason, whichever it is.
TEST_F(ChangesManifestTest, AManifestThatCannotBeWrittenIsNamedWithTheSystemsReason)
{
    const Job job = ListedJob("Manifest", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "first");
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    WriteBytes(job.GetSource() + "a.txt", "second");
    int n = 0;
    // Both errors are tried in turn; each pass gets fresh scratch and work folders, numbered by n,
    // so one pass leaves nothing behind for the next.
    for (const int error : {ENOSPC, EDQUOT}) {
        SCOPED_TRACE(std::strerror(error));
        const wxString scratch = PathOf(wxString::Format("scratch-%d/", ++n));
        const wxString work = PathOf(wxString::Format("work-%d/", n));
        ASSERT_TRUE(wxFileName::Mkdir(scratch, 0700, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL));
        // The engine is given a pointer to a copy of the job, so the listed job itself stays as it
        // is.
        Job running = job;
        // The comparison engine is built and run directly here, over a reference tree rebuilt from
        // the full archive alone, rather than through the backup engine's start.
        ComparisonEngine engine(ReferenceTree::OfChain({full}, scratch, 1, nullptr), job.GetSource(),
                                BackupTypeDifferential, &running);
        engine.SetTempFolder(work);
        // Since the backup engine does not start this run, the parent backup is set by hand.
        engine.parentBackup = full;
        // The work folder's path is resolved first, so it compares equal to the path that
        // PathOfDescriptor reports for the manifest's descriptor.
        const std::string manifest = quorvel::test::RealPathOf(work.utf8_string()) + "/.quorvelinfo";
        int failed = 0;
        // Returning 0 lets a write go through; returning the error fails it. Only writes to the
        // manifest fail, and each failed write is counted.
        const auto failTheManifest = [&](const quorvel::test::StoppedCall& call) {
            if (quorvel::test::PathOfDescriptor(call.Descriptor()) != manifest)
                return 0;
            ++failed;
            return error;
        };
        bool ran = true;
        // The test requires the stopped run to end with an empty message; any other text is
        // reported as the assertion's failure.
        ASSERT_EQ(quorvel::test::RunWithStoppedCalls(quorvel::test::WriteCalls(), failTheManifest,
                                                     [&] { ran = engine.Run(); }),
                  "");

        // A count above zero proves the manifest's write was really reached and failed, so the
        // failure checked below comes from it.
        EXPECT_GT(failed, 0);
        EXPECT_FALSE(ran);
        // The message names the work folder as it was given, not its resolved path, followed by
        // the system's text for the error.
        const wxString line = "the backup information could not be written. \"" + work +
                              ".quorvelinfo\" could not be written: " + std::strerror(error) + ".";
        EXPECT_EQ(engine.GetFailure().utf8_string(), line.utf8_string());
    }
}

TEST_F(ChangesManifestTest, NamesAreEscapedInEveryRecord)
{
    Job job = ListedJob("Escapes", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // The name holds an apostrophe, an ampersand, double quotes, angle brackets and an é in UTF-8.
    const wxString odd = wxString::FromUTF8("it's a&b \"q\" <x> \xc3\xa9");
    WriteBytes(src + odd + ".mod", "old");
    WriteBytes(src + odd + ".del", "deleted");
    WriteBytes(src + odd + " gone/x", "x");
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());

    WriteBytes(src + odd + ".mod", "new");
    wxRemoveFile(src + odd + ".del");
    WriteBytes(src + odd + ".add", "added");
    RemoveTree(std::string((src + odd + " gone").utf8_string()));
    wxFileName::Mkdir(src + odd + " new", 0700);
    const wxString archive = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(archive.empty());

    const std::string manifest = ManifestOf(archive);
    // Only &, " and the angle brackets are escaped; the apostrophe and the é stay as they are.
    const std::string escaped = "it's a&amp;b &quot;q&quot; &lt;x&gt; \xc3\xa9";
    const auto file = [&](const char* suffix) {
        return "  <File name=\"" + escaped + suffix + "\" checksum=\"" + Crc(src + odd + suffix) + "\"/>\n";
    };
    const std::string records =
        file(".add") + file(".mod") +
        "  <FileToBePatched destination=\"" + escaped + ".mod\" patchdata=\".patchdata/1.qvpinf\"/>\n"
        "  <FileForAddition source=\".newfiles/" + escaped + ".add\" destination=\"" + escaped + ".add\"/>\n"
        "  <FileForDeletion file=\"" + escaped + " gone/x\"/>\n"
        "  <FileForDeletion file=\"" + escaped + ".del\"/>\n"
        "  <FolderForAddition folder=\"" + escaped + " new\"/>\n"
        "  <FolderForDeletion folder=\"" + escaped + " gone\"/>\n"
        "  <FolderToBeStamped folder=\"" + escaped + " new\" source=\".newfiles/" + escaped + " new\"/>\n"
        "</BackupInfo>\n";
    // Only the records from the first File record to the end are compared; the size check keeps
    // the subtraction below from wrapping round.
    ASSERT_GE(manifest.size(), records.size());
    EXPECT_EQ(manifest.substr(manifest.size() - records.size()), records);

    // The restore proves the escaped names read back as the original names.
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, archive)),
                   Tree{{odd + ".add", "added"}, {odd + ".mod", "new"}});
}

TEST_F(ChangesManifestTest, TheCatalogueIsRefreshedFromTheBackupFolder)
{
    Job job = ListedJob("Rescan", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    const wxString full = BackUp(job, BackupTypeFull);
    // A zip named like a full backup but holding no manifest, and a file that is not a zip at all,
    // are put into the backup folder before the incremental is made.
    WriteBytes(job.GetBackupFolder() + "_fRescan_2001-01-01-00-00-00.zip",
               quorvel::test::ZipBuilder().Add("readme.txt", "no backup").Bytes());
    WriteBytes(job.GetBackupFolder() + "notazip.zip", "not a zip at all");
    WriteBytes(job.GetSource() + "b.txt", "b");
    const wxString incremental = BackUp(job, BackupTypeIncremental);

    const BackupCatalogue catalogue = Manager::Instance()->GetJobManager()->FindJob(job).GetBackups();
    // Only the two real backups are listed. The catalogue is ordered by date, so a false entry
    // dated 2001 would also break the check of the first entry.
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue.begin()->second, std::make_pair(full, wxString("Full")));
    EXPECT_EQ(catalogue.rbegin()->second, std::make_pair(incremental, wxString("Incremental")));
    // The catalogue's key for the incremental is its creation date as read back from the archive
    // itself.
    EXPECT_EQ(BackupEngine::FindCreationDate(incremental), catalogue.rbegin()->first);
}

// A job that asks for a shadow copy is read in place: the helper reports
// the volume itself as its shadow copy.
TEST_F(ChangesManifestTest, AShadowCopyJobIsReadInPlace)
{
    // The helper program comes from the build, through the QUORVEL_SHADOW_COPY_HELPER macro.
    SetShadowCopyHelperProgram(QUORVEL_SHADOW_COPY_HELPER);
    Job job = MakeJob("Shadow");
    // The job is listed only after its shadow copy flag is set.
    job.SetUseVss(true);
    Manager::Instance()->GetJobManager()->AddToJobsList(job);
    WriteBytes(job.GetSource() + "a.txt", "a");
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    WriteBytes(job.GetSource() + "a.txt", "b");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());
    EXPECT_TRUE(LogHas(job, "Creating shadow copy."));
    ExpectSameTree(Restored(Restore(job, BackupTypeIncremental, incremental)), Tree{{"a.txt", "b"}});
}

// The restores' log lines, in order.
TEST_F(ChangesManifestTest, RestoresLogTheirStepsInOrder)
{
    Job job = ListedJob("Steps", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "b.txt", "b");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    WriteBytes(job.GetSource() + "c.txt", "c");
    const wxString differential = BackUp(job, BackupTypeDifferential);

    // Each line is searched for from where the line before it was found, so the lines must appear
    // in this order, though other lines may come between them.
    const auto inOrder = [&](const std::vector<wxString>& expected) {
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        auto at = lines.begin();
        for (const wxString& line : expected) {
            at = std::find(at, lines.end(), line);
            EXPECT_NE(at, lines.end()) << "missing or out of order: " << line;
            if (at == lines.end())
                return;
        }
    };
    // Restoring an incremental first rebuilds its parent, here the full backup, and then applies
    // the incremental's changes.
    const wxString restored = Restore(job, BackupTypeIncremental, incremental);
    inOrder({"Incremental backup restore beginning.", "Retrieving incremental backup.", "Determining parent backup type.",
             "Parent backup is full.", "Reconstructing parent backup.", "Parent backup reconstructed.",
             "Verifying restored backup.", "Restore from incremental backup completed successfully.",
             "Performing post-backup actions."});
    ExpectSameTree(Restored(restored), Tree{{"a.txt", "a"}, {"b.txt", "b"}});

    const wxString restoredDifferential = Restore(job, BackupTypeDifferential, differential);
    inOrder({"Differential backup restore beginning.", "Retrieving differential backup.",
             "Restoring files to their state at the time of the differential backup: ", "Verifying restored backup.",
             "Restore from differential backup completed successfully.", "Performing post-backup actions."});
    // The differential holds every change since the full backup, so b.txt, added before the
    // incremental, is restored too.
    ExpectSameTree(Restored(restoredDifferential), Tree{{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}});
}
