// Differential and incremental backups when something is wrong: a chain
// that cannot be rebuilt, change records that name places outside their
// folder, a cancel, a failing archive write, a source that has not changed,
// a source folder that is gone (there with the full backup).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "core/ZipNames.h"
#include "core/ui/MainWindowView.h"
#include "engine/ChangeRecords.h"
#include "engine/Checksums.h"
#include "support/Durations.h"
#include "support/StatusCellRecorder.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"
#include "ChangesFixture.h"
#include "platform/ExactFileNames.h"

namespace {

using namespace quorvel::test::changes;

std::string Crc32Of(const std::string& bytes)
{
    uint32_t state = 0;
    Crc32Update(state, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return Crc32ToHex(state);
}

class ChainFailuresTest : public ChangesFixture {
protected:
    // A full backup and two incrementals of a small tree; returns them in
    // that order.
    std::vector<wxString> MakeChain(Job& job)
    {
        const wxString src = job.GetSource();
        WriteBytes(src + "a.txt", "first");
        WriteBytes(src + "data/b.bin", Pattern(300000, 1));
        std::vector<wxString> chain;
        chain.push_back(BackUp(job, BackupTypeFull));
        WriteBytes(src + "c.txt", "added");
        chain.push_back(BackUp(job, BackupTypeIncremental));
        WriteBytes(src + "a.txt", "second");
        chain.push_back(BackUp(job, BackupTypeIncremental));
        for (const wxString& archive : chain)
            EXPECT_FALSE(archive.empty());
        return chain;
    }

    // Runs a differential backup of `job` on a disk that is full, for files
    // beyond 1,000,000 bytes, from the moment the backup logs `line`. False
    // when the backup did not end in time.
    bool DifferentialFillingTheDiskAt(const Job& job, const wxString& line)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        LogWindowOf(job)->onLine = [&](const wxString& logged) {
            if (logged == line) {
                rlimit small = previous;
                small.rlim_cur = 1000000;
                setrlimit(RLIMIT_FSIZE, &small);
            }
        };
        engine->CreateDifferentialBackup(job);
        const bool idle = WaitForIdle();
        setrlimit(RLIMIT_FSIZE, &previous);
        LogWindowOf(job)->onLine = nullptr;
        return idle;
    }

    size_t CatalogueSize(const Job& job) const
    {
        return Manager::Instance()->GetJobManager()->FindJob(job).GetBackups().size();
    }

    // A manifest of a full backup of the job.
    static std::string FullManifest(const Job& job)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
               job.GetTitle().utf8_string() + "\"/>\n  <JobSource Source=\"" + job.GetSource().utf8_string() +
               "\"/>\n  <JobType Type=\"Full\"/>\n  <DateTime>\n    <JobCreationDate "
               "Date=\"2019-01-01T10:00:00\"/>\n  </DateTime>\n</BackupInfo>\n";
    }

    // A manifest of an incremental backup that names `parent`.
    static std::string IncrementalManifest(const Job& job, const wxString& parent, const std::string& records = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
               job.GetTitle().utf8_string() + "\"/>\n  <JobSource Source=\"" + job.GetSource().utf8_string() +
               "\"/>\n  <JobType Type=\"Incremental\"/>\n  <DateTime>\n    <JobCreationDate "
               "Date=\"2020-01-01T10:00:00\"/>\n  </DateTime>\n  <AssociatedParentBackup ParentBackup=\"" +
               parent.utf8_string() + "\"/>\n" + records + "</BackupInfo>\n";
    }
};

}  // namespace

// Whatever breaks the chain below an incremental backup, its restore ends
// Failed without a completion, and a new incremental makes no archive.
TEST_F(ChainFailuresTest, ABrokenChainFailsTheRestoreAndTheNextIncremental)
{
    struct Case {
        const char* name;
        std::function<void(const wxString& full)> spoil;
        const char* line;  // a line the log must show; empty for none
    };
    const std::vector<Case> cases = {
        {"deleted", [](const wxString& full) { wxRemoveFile(full); }, "Parent backup: \"%s\" missing. Backup Creation Failed."},
        {"truncated",
         [](const wxString& full) {
             const std::string bytes = ReadBytes(full);
             wxRemoveFile(full);
             WriteBytes(full, bytes.substr(0, bytes.size() * 2 / 3));
         },
         "The backup \"%s\" could not be read whole."},
        {"damaged entry",
         [](const wxString& full) {
             std::string bytes = ReadBytes(full);
             const size_t at = bytes.find("first");
             ASSERT_NE(at, std::string::npos);
             bytes[at] ^= 0x20;
             wxRemoveFile(full);
             WriteBytes(full, bytes);
         },
         "The backup \"%s\" could not be read whole."},
        {"a link",
         [this](const wxString& full) {
             const wxString moved = PathOf("elsewhere.zip");
             ASSERT_TRUE(wxRenameFile(full, moved));
             ASSERT_EQ(::symlink(moved.fn_str(), full.fn_str()), 0);
         },
         "Parent backup: \"%s\" missing. Backup Creation Failed."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = ListedJob(wxString::Format("Broken%d", ++n), ComparisonCrc32Checksum);
        const std::vector<wxString> chain = MakeChain(job);
        c.spoil(chain[0]);

        Restore(job, BackupTypeIncremental, chain[2]);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
        if (*c.line) {
            EXPECT_TRUE(LogHas(job, wxString::Format(c.line, chain[0])));
        }

        const size_t catalogued = CatalogueSize(job);
        WriteBytes(job.GetSource() + "d.txt", "more");
        EXPECT_TRUE(BackUp(job, BackupTypeIncremental).empty()) << "no archive from a reference not rebuilt";
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(CatalogueSize(job), catalogued);
        EXPECT_FALSE(LogHas(job, "Incremental backup completed successfully."));

        // A differential, whose reference is the full backup itself.
        EXPECT_TRUE(BackUp(job, BackupTypeDifferential).empty());
        EXPECT_EQ(CatalogueSize(job), catalogued);
        EXPECT_FALSE(LogHas(job, "Differential backup completed successfully."));
    }
}

TEST_F(ChainFailuresTest, AChainThatLoopsIsBrokenNotEndless)
{
    Job job = ListedJob("Loops", ComparisonCrc32Checksum);
    const wxString folder = job.GetBackupFolder();
    const wxString self = folder + "_iLoops_2020-01-01-10-00-00.zip";
    const wxString first = folder + "_iLoops_2020-01-01-10-00-01.zip";
    const wxString second = folder + "_iLoops_2020-01-01-10-00-02.zip";
    using quorvel::test::ZipBuilder;
    WriteBytes(self, ZipBuilder().Add(".quorvelinfo", IncrementalManifest(job, self)).Bytes());
    WriteBytes(first, ZipBuilder().Add(".quorvelinfo", IncrementalManifest(job, second)).Bytes());
    WriteBytes(second, ZipBuilder().Add(".quorvelinfo", IncrementalManifest(job, first)).Bytes());
    for (const wxString& archive : {self, first}) {
        Restore(job, BackupTypeIncremental, archive);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
        EXPECT_TRUE(LogHas(job, wxString::Format("The chain of backups leads back to \"%s\" again.", archive)));
    }
}

// A parent is looked for where the backups lie: a recorded path elsewhere
// is not followed, but a backup folder moved whole still restores.
TEST_F(ChainFailuresTest, ParentsAreTakenOnlyFromTheBackupFolders)
{
    Job job = ListedJob("Moved", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);
    const Tree expected = TreeOf(job.GetSource());

    const wxString moved = PathOf("moved/");
    ASSERT_TRUE(wxRenameFile(job.GetDestination() + "Quorvel/Moved", PathOf("moved")));
    const wxString restored = Restore(job, BackupTypeIncremental, moved + LastPathComponent(chain[2]));
    ExpectSameTree(Restored(restored), expected);
    EXPECT_NE(StatusOf(job), JobStatusFailed);

    // An incremental whose recorded parent lies outside both folders.
    const wxString outside = PathOf("outside/") + LastPathComponent(chain[0]);
    WriteBytes(outside, ReadBytes(moved + LastPathComponent(chain[0])));
    const wxString stray = job.GetBackupFolder() + "_iMoved_2020-01-01-10-00-00.zip";
    WriteBytes(stray, quorvel::test::ZipBuilder().Add(".quorvelinfo", IncrementalManifest(job, outside)).Bytes());
    Restore(job, BackupTypeIncremental, stray);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(LogHas(job, wxString::Format("Parent backup: \"%s\" missing. Incremental Backup Restore Failed.",
                                             outside)));
}

// A recorded parent outside the folders parents are taken from is not
// looked at at all: when its folder cannot be searched, it is missing like
// any parent that is not where parents are taken from, not named with a
// reason the program had no business finding. Permissions do not stop
// root: the case runs as another user.
TEST_F(ChainFailuresTest, AParentOutsideTheBackupFoldersIsMissingEvenWhereItsFolderCannotBeSearched)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Locked", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);

    // The full backup moved to a folder outside both, which cannot be
    // searched; an incremental of the job's folder records it there.
    const wxString unsearchable = PathOf("unsearchable/");
    const wxString outside = unsearchable + LastPathComponent(chain[0]);
    ASSERT_TRUE(wxMkdir(unsearchable));
    ASSERT_TRUE(wxRenameFile(chain[0], outside));
    ASSERT_EQ(::chmod(unsearchable.fn_str(), 0600), 0);
    const wxString stray = job.GetBackupFolder() + "_iLocked_2020-01-01-10-00-00.zip";
    WriteBytes(stray, quorvel::test::ZipBuilder().Add(".quorvelinfo", IncrementalManifest(job, outside)).Bytes());

    EXPECT_FALSE(wxDirExists(Restore(job, BackupTypeIncremental, stray)));
    ::chmod(unsearchable.fn_str(), 0700);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(LogHas(job, wxString::Format("Parent backup: \"%s\" missing. Incremental Backup Restore Failed.",
                                             outside)));
    EXPECT_FALSE(LogHasLineWith(job, "cannot be read"));
}

// Change records that name a place outside the folder they change are
// refused; nothing outside is read, written or removed, and an empty path
// never removes the folder itself.
TEST_F(ChainFailuresTest, ChangeRecordsStayInsideTheirFolders)
{
    Job job = MakeJob("Records");
    const wxString target = PathOf("target/");
    const wxString work = PathOf("work/");
    const wxString outside = PathOf("outside/");
    WriteBytes(target + "keep.txt", "keep");
    WriteBytes(work + "new.txt", "new");
    WriteBytes(outside + "o.txt", "outside");
    ASSERT_EQ(::symlink(outside.fn_str(), wxString(target + "link").fn_str()), 0);

    struct Case {
        const char* name;
        std::function<void(ChangeRecords&)> fill;
    };
    const std::vector<Case> cases = {
        {"empty folder deletion", [](ChangeRecords& r) { r.folderDeletions.push_back(""); }},
        {"folder deletion above", [](ChangeRecords& r) { r.folderDeletions.push_back("../outside"); }},
        {"absolute folder deletion", [&](ChangeRecords& r) { r.folderDeletions.push_back(outside); }},
        {"file deletion through a link", [](ChangeRecords& r) { r.fileDeletions.push_back("link/o.txt"); }},
        {"empty file deletion", [](ChangeRecords& r) { r.fileDeletions.push_back(""); }},
        {"addition above", [](ChangeRecords& r) { r.fileAdditions.emplace_back("new.txt", "../escape.txt"); }},
        {"addition through a link", [](ChangeRecords& r) { r.fileAdditions.emplace_back("new.txt", "link/new.txt"); }},
        {"addition read from above", [](ChangeRecords& r) { r.fileAdditions.emplace_back("../outside/o.txt", "got.txt"); }},
        {"folder through a link", [](ChangeRecords& r) { r.folderAdditions.push_back("link/sub"); }},
        {"patch of an absolute path", [&](ChangeRecords& r) { r.patches.emplace_back(outside + "o.txt", "p.qvpinf"); }},
        {"patch information above", [](ChangeRecords& r) { r.patches.emplace_back("keep.txt", "../outside/o.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeRecords records;
        c.fill(records);
        EXPECT_FALSE(BackupEngine::ApplyChangeRecords(records, work, target, job, false));
        EXPECT_EQ(ReadBytes(target + "keep.txt"), "keep");
        EXPECT_EQ(TreeOf(outside), (Tree{{"o.txt", "outside"}}));
        EXPECT_FALSE(wxFileExists(PathOf("escape.txt")));
        EXPECT_FALSE(wxFileExists(target + "got.txt"));
    }
    // Removing the link itself is no escape: the link goes, its target stays.
    ChangeRecords records;
    records.folderDeletions.push_back("link");
    EXPECT_TRUE(BackupEngine::ApplyChangeRecords(records, work, target, job, false));
    EXPECT_EQ(TreeOf(outside), (Tree{{"o.txt", "outside"}}));
}

TEST_F(ChainFailuresTest, ARunWithoutChangesWritesAManifestOnlyArchive)
{
    Job job = ListedJob("Unchanged", ComparisonByteByByte);
    WriteBytes(job.GetSource() + "a.txt", "same");
    BackUp(job, BackupTypeFull);
    const wxString archive = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(EntriesOf(archive), std::vector<wxString>{".quorvelinfo"});
    EXPECT_EQ(CatalogueSize(job), 2u);
    EXPECT_TRUE(LogHas(job, "Differential backup completed successfully."));
}

TEST_F(ChainFailuresTest, ADifferentialWithoutAFullBackupMakesNothing)
{
    Job job = ListedJob("NoFull", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    // The logger keeps the notifications of earlier tests in the process.
    const size_t notified = Notifications().size();
    EXPECT_TRUE(BackUp(job, BackupTypeDifferential).empty());
    EXPECT_TRUE(LogHas(job, "Differential backup beginning."));
    EXPECT_TRUE(LogHas(job, "Differential backup aborted: No recent full backups found."));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    ASSERT_EQ(Notifications().size(), notified + 1) << "the failure is told";
    EXPECT_TRUE(Notifications().back().EndsWith(
        ". Reason: Differential backup aborted: No recent full backups found."))
        << Notifications().back();
}

// A job without a comparison mode compares byte by byte: a change of a
// file's bytes is carried with the additions and deletions.
TEST_F(ChainFailuresTest, WithoutAComparisonModeAChangedFileIsStillCarried)
{
    Job job = ListedJob("Unset", ComparisonUnset);
    WriteBytes(job.GetSource() + "a.txt", "before");
    BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "a.txt", "after!");
    WriteBytes(job.GetSource() + "b.txt", "added");
    const wxString archive = BackUp(job, BackupTypeDifferential);
    const Tree restored = Restored(Restore(job, BackupTypeDifferential, archive));
    EXPECT_EQ(restored, (Tree{{"a.txt", "after!"}, {"b.txt", "added"}}));
}

// A restore whose target, the entry of the chosen folder named after the
// job, is a file says so, of every kind, and leaves the file as it was.
TEST_F(ChainFailuresTest, ARestoreOntoAFileSaysSoAndLeavesTheFileAlone)
{
    Job job = ListedJob("Target", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteBytes(src + "a.txt", "first");
    const wxString full = BackUp(job, BackupTypeFull);
    WriteBytes(src + "b.txt", "added");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    WriteBytes(src + "a.txt", "second");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    const struct {
        int type;
        wxString archive;
    } cases[] = {{BackupTypeFull, full}, {BackupTypeDifferential, differential}, {BackupTypeIncremental, incremental}};
    for (const auto& c : cases) {
        const wxString kind = BackupEngine::GetBackupTypeName(c.type);
        SCOPED_TRACE(kind.utf8_string());
        prompts.folder = PathOf("chosen-" + BackupEngine::GetBackupTypeShortName(c.type));
        const wxString target = prompts.folder + "/Target";
        WriteBytes(target, "a file of the user's");
        if (c.type == BackupTypeFull)
            engine->RestoreFullBackupFile(job, c.archive);
        else if (c.type == BackupTypeDifferential)
            engine->RestoreDifferentialBackupFile(job, c.archive);
        else
            engine->RestoreIncrementalBackupFile(job, c.archive);
        ASSERT_TRUE(WaitForIdle());

        EXPECT_TRUE(LogHas(job, wxString::Format("The restore target \"%s\" is a file, not a folder.", target)));
        EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Target\" " + kind + " Restore Failed."))
            << Notifications().back();
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_EQ(ReadBytes(target), "a file of the user's");
        for (const wxString& line : LogWindowOf(job)->GetLogLines())
            EXPECT_FALSE(line.Contains("could not be read whole")) << line;
    }
}

TEST_F(ChainFailuresTest, ACancelInTheMiddleLeavesNoArchiveAndNoCatalogueEntry)
{
    Job job = ListedJob("Cancelled", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "first.txt", "first");
    BackUp(job, BackupTypeFull);
    for (int i = 0; i < 100; ++i)
        WriteBytes(job.GetSource() + wxString::Format("file%03d.bin", i), Pattern(1000, i));

    std::atomic<int> added{0};
    LogWindowOf(job)->onLine = [&](const wxString& line) {
        if (line.StartsWith("File added since the last full backup")) {
            ++added;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const std::set<wxString> before = ArchivesOf(job);
    engine->CreateDifferentialBackup(job);
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return added > 0; }));
    engine->CancelOperation(LogWindowOf(job));
    ASSERT_TRUE(WaitForIdle());
    EXPECT_LT(added.load(), 100);
    // The worker stops at its next interruption point.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(ArchivesOf(job), before);
    EXPECT_EQ(CatalogueSize(job), 1u);
    EXPECT_FALSE(LogHas(job, "Differential backup completed successfully."));
}

TEST_F(ChainFailuresTest, AFailedArchiveWriteEndsFailedAndLeavesNothing)
{
    Job job = ListedJob("DiskFull", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "first.txt", "first");
    BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "big.bin", Pattern(3000000, 5));

    // The disk fills once the changes are assembled, while the archive is
    // written.
    const std::set<wxString> before = ArchivesOf(job);
    ASSERT_TRUE(DifferentialFillingTheDiskAt(job, "Saving backup."));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_EQ(ArchivesOf(job), before) << "no archive and no partial file";
    EXPECT_EQ(CatalogueSize(job), 1u);
    EXPECT_FALSE(LogHas(job, "Differential backup completed successfully."));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
}

// A change that cannot be written into the work folder (here the disk
// fills while the changes are assembled) fails the backup, naming the file:
// no archive claims a change it lacks.
TEST_F(ChainFailuresTest, AChangeThatCannotBeSavedFailsTheBackup)
{
    struct Case {
        const char* what;
        const char* file;
    };
    // The added file is copied whole; the grown one's patch holds it all.
    const std::vector<Case> cases = {{"an added file", "added.bin"}, {"a modified file", "grown.bin"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = ListedJob(wxString::Format("Unsaved%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "first.txt", "first");
        WriteBytes(job.GetSource() + "grown.bin", Pattern(1000, 7));
        BackUp(job, BackupTypeFull);
        WriteBytes(job.GetSource() + c.file, Pattern(3000000, 8));
        const std::set<wxString> before = ArchivesOf(job);
        ASSERT_TRUE(DifferentialFillingTheDiskAt(job, "Generating backup information."));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        // The work folder is named, with the reason.
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const wxString& line) {
            return line.StartsWith(wxString::Format("Differential backup failed: the changes of \"%s\" could not be "
                                                    "saved in the folder \"/",
                                                    c.file)) &&
                   line.EndsWith("/\" (File too large).");
        })) << (lines.empty() ? wxString() : lines.back());
        EXPECT_FALSE(LogHas(job, wxString::Format("File could not be read: \"%s\".", c.file)));
        EXPECT_FALSE(LogHas(job, "Differential backup completed successfully."));
        EXPECT_EQ(ArchivesOf(job), before);
        EXPECT_EQ(CatalogueSize(job), 1u);
    }
}

// A new file that vanishes before it is copied is logged and not recorded
// as added; the backup and its restore carry on, and the restore names it
// as not backed up.
TEST_F(ChainFailuresTest, AnAddedFileThatCannotBeCopiedIsLoggedAndNotRecorded)
{
    Job job = ListedJob("Vanishing", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "vanishing.txt", "here for the walk only");
    WriteBytes(job.GetSource() + "staying.txt", "stays");
    LogWindowOf(job)->onLine = [&](const wxString& line) {
        if (line == "Generating backup information.")
            wxRemoveFile(job.GetSource() + "vanishing.txt");
    };
    const wxString archive = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(archive.empty());
    EXPECT_TRUE(LogHas(job, "File could not be read: \"vanishing.txt\"."));
    EXPECT_FALSE(LogHas(job, "File added since the last full backup: \"vanishing.txt\""));

    LogWindowOf(job)->onLine = nullptr;
    const Tree restored = Restored(Restore(job, BackupTypeDifferential, archive));
    ExpectSameTree(restored, Tree{{"a.txt", "a"}, {"staying.txt", "stays"}});
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(LogHas(job, "Restore from differential backup completed successfully."));
    EXPECT_TRUE(LogHas(job, "File \"" + prompts.folder + "/Vanishing/vanishing.txt\" was not backed up: it could "
                            "not be read when the backup was made."));
}

// A source folder that cannot be opened is not taken for one whose files
// were deleted: they keep their earlier versions. Either way the backup is
// counted as not having stored everything: it completes with warnings. A
// source root that cannot be listed makes no backup at all.
TEST_F(ChainFailuresTest, WhatCannotBeListedKeepsItsEarlierVersion)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Locked", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteBytes(src + "open.txt", "open");
    WriteBytes(src + "locked/kept.txt", "kept");
    WriteBytes(src + "locked/deeper/also.txt", "also");
    BackUp(job, BackupTypeFull);

    WriteBytes(src + "open.txt", "changed");
    ::chmod(wxString(src + "locked").fn_str(), 0);
    wxString archive;
    for (const int type : {BackupTypeDifferential, BackupTypeFull}) {
        const wxString made = BackUp(job, type);
        ASSERT_FALSE(made.empty());
        if (type == BackupTypeDifferential)
            archive = made;
        const wxString kind = type == BackupTypeFull ? "Full" : "Differential";
        EXPECT_TRUE(LogHas(job, "Folders that could not be read: 1.")) << kind;
        EXPECT_TRUE(LogHas(job, kind + " backup completed with warnings: what could not be read is not in it."));
        EXPECT_TRUE(quorvel::test::WithTimeTakenMasked(Notifications().back())
                        .EndsWith("Completed with Warnings. Time taken: hh:mm:ss. Reason: Folders that could not be "
                                  "read: 1."))
            << Notifications().back();
        EXPECT_EQ(StatusOf(job), JobStatusWarnings) << kind;
    }
    ::chmod(wxString(src + "locked").fn_str(), 0700);
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, archive)),
                   Tree{{"open.txt", "changed"}, {"locked/kept.txt", "kept"}, {"locked/deeper/also.txt", "also"}});

    const std::set<wxString> before = ArchivesOf(job);
    ::chmod(src.fn_str(), 0);
    engine->CreateIncrementalBackup(job);
    const bool idle = WaitForIdle();
    ::chmod(src.fn_str(), 0700);
    ASSERT_TRUE(idle);
    EXPECT_EQ(ArchivesOf(job), before);
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
}

// A folder that can be listed but not entered: its entries cannot be
// examined, so what they are is not known. A full backup counts them as not
// read; a differential keeps their earlier versions instead of taking them
// for deleted; both complete with warnings.
TEST_F(ChainFailuresTest, EntriesThatCannotBeExaminedAreCountedAndKeepTheirEarlierVersions)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job job = ListedJob("Unentered", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteBytes(src + "open.txt", "open");
    WriteBytes(src + "shut/file.txt", "file");
    WriteBytes(src + "shut/folder/inner.txt", "inner");
    BackUp(job, BackupTypeFull);

    WriteBytes(src + "open.txt", "changed");
    ::chmod(wxString(src + "shut").fn_str(), 0444);
    const wxString differential = BackUp(job, BackupTypeDifferential);
    const bool differentialWarned = LogHas(job, "Entries that could not be examined: 2.");
    const wxString full = BackUp(job, BackupTypeFull);
    const bool fullWarned = LogHas(job, "Entries that could not be examined: 2.");
    ::chmod(wxString(src + "shut").fn_str(), 0755);
    ASSERT_FALSE(differential.empty());
    ASSERT_FALSE(full.empty());
    EXPECT_TRUE(differentialWarned);
    EXPECT_TRUE(fullWarned);
    EXPECT_EQ(StatusOf(job), JobStatusWarnings);
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, differential)),
                   Tree{{"open.txt", "changed"}, {"shut/file.txt", "file"}, {"shut/folder/inner.txt", "inner"}});
}

TEST_F(ChainFailuresTest, ADifferentialWhoseFullBackupIsGoneRestoresNothing)
{
    Job job = ListedJob("Orphan", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "a");
    const wxString full = BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "b.txt", "b");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    wxRemoveFile(full);

    const wxString restored = Restore(job, BackupTypeDifferential, differential);
    EXPECT_TRUE(LogHas(job, wxString::Format("Parent full backup: \"%s\" missing. Differential Backup Restore Failed.",
                                             full)));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_TRUE(TreeOf(restored).empty()) << "nothing is written into the destination";
    EXPECT_FALSE(LogHas(job, "Differential backup restore beginning."));
}

// A backup of the chain holding an entry that would land outside its folder:
// nothing lands there, the entry is named in the log, the restore fails;
// the archive was read whole and is not blamed.
TEST_F(ChainFailuresTest, AnEntryOutsideItsFolderIsRefusedAndFailsTheRestore)
{
    struct Case {
        const char* name;
        std::string entry;
        bool inTheFullBackup;  // else in the newest step
    };
    const std::vector<Case> cases = {
        {"up", "../../escaped.txt", false},
        {"up through a NUL", quorvel::test::LiteralBytes("..\0/..\0/escaped.txt"), false},
        {"up from the added files", quorvel::test::LiteralBytes(".newfiles/..\0/..\0/..\0/escaped.txt"), false},
        {"up from the full backup", quorvel::test::LiteralBytes("..\0/..\0/escaped.txt"), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = ListedJob(wxString::Format("Refused%d", ++n), ComparisonCrc32Checksum);
        std::vector<wxString> chain = MakeChain(job);
        if (c.inTheFullBackup) {
            chain[2] = job.GetBackupFolder() + "_f" + job.GetTitle() + "_2029-01-01-10-00-00.zip";
            WriteBytes(chain[2], quorvel::test::ZipBuilder()
                                     .Add("a.txt", "first")
                                     .Add(c.entry, "out")
                                     .Add(".quorvelinfo", FullManifest(job))
                                     .Bytes());
        }
        const wxString crafted = job.GetBackupFolder() + "_i" + job.GetTitle() + "_2030-01-01-10-00-00.zip";
        quorvel::test::ZipBuilder step;
        if (!c.inTheFullBackup)
            step.Add(c.entry, "out");
        WriteBytes(crafted, step.Add(".quorvelinfo", IncrementalManifest(job, chain[2])).Bytes());
        Restore(job, BackupTypeIncremental, crafted);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
        EXPECT_FALSE(LogHas(job, wxString::Format("The backup \"%s\" could not be read whole.",
                                                  c.inTheFullBackup ? chain[2] : crafted)));
        StoredZipName shown;
        StoredNameOf(c.entry, shown);
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const wxString& line) {
            return line.StartsWith("Refused archive entry \"" + platform::ShownName(shown.shown) +
                                   "\": it would be written outside");
        })) << platform::ShownName(shown.shown);
        wxArrayString anywhere;
        wxDir::GetAllFiles(Root(), &anywhere, "escaped.txt", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        EXPECT_TRUE(anywhere.empty());
    }
}

// A restore whose result does not match the backup's checksums is no
// success: each file that differs is named and the restore ends Failed.
TEST_F(ChainFailuresTest, ARestoreThatDoesNotVerifyFails)
{
    Job job = ListedJob("Unverified", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = MakeChain(job);
    const wxString crafted = job.GetBackupFolder() + "_iUnverified_2030-01-01-10-00-00.zip";
    WriteBytes(crafted, quorvel::test::ZipBuilder()
                            .Add(".quorvelinfo", IncrementalManifest(job, chain[2],
                                                                     "  <File name=\"a.txt\" checksum=\"00000000\"/>\n"
                                                                     "  <File name=\"c.txt\" checksum=\"" +
                                                                         Crc32Of("added") + "\"/>\n"))
                            .Bytes());
    Restore(job, BackupTypeIncremental, crafted);
    EXPECT_TRUE(LogHas(job, "File \"a.txt\" restored successfully but its integrity could not be verified. Backup may "
                            "have been corrupted or modified."));
    EXPECT_TRUE(LogHas(job, "Incremental backup restore failed: 1 file(s) restored, 0 not written, 1 damaged, 0 "
                            "missing, 0 not backed up."));
    EXPECT_FALSE(LogHas(job, "Restore from incremental backup completed successfully."));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
}

// A source folder gone since the last backup (removed, renamed, a file in
// its place): whichever kind of backup starts, by hand or from the
// schedule, its log names the folder and why it cannot be used, it ends
// Failed without an archive, and the job's row shows Failed.
TEST_F(ChainFailuresTest, ABackupOfASourceFolderThatIsGoneNamesItAndEndsFailed)
{
    quorvel::test::StatusCellRecorder statusCells;
    Installed<MainWindowView> statusCellsInstalled(statusCells);
    const struct {
        const char* what;
        std::function<void(const wxString& source)> spoil;
        const char* reason;
    } ways[] = {
        {"removed", [](const wxString& source) { RemoveTree(source.utf8_string()); }, "No such file or directory"},
        {"renamed",
         [](const wxString& source) {
             const wxString folder = source.Left(source.length() - 1);
             ASSERT_EQ(::rename(folder.fn_str(), (folder + "-renamed").fn_str()), 0);
         },
         "No such file or directory"},
        {"a file in its place",
         [](const wxString& source) {
             RemoveTree(source.utf8_string());
             WriteBytes(source.Left(source.length() - 1), "a file");
         },
         "Not a directory"},
    };
    int n = 0;
    for (const BackupType type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
        for (const auto& start : BackupStartWays()) {
            const auto& way = ways[n % 3];
            const wxString title = wxString::Format("Gone%d", ++n);
            SCOPED_TRACE((title + " " + BackupEngine::GetBackupTypeName(type) + " " + start.what + ", the folder " +
                          way.what)
                             .utf8_string());
            Job job = ListedJob(title, ComparisonCrc32Checksum);
            const wxString source = job.GetSource();
            WriteBytes(source + "a.txt", "backed up before");
            ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
            const std::set<wxString> archives = ArchivesOf(job);
            way.spoil(source);

            start.start(*engine, job, type);
            ASSERT_TRUE(WaitForIdle());
            EXPECT_EQ(ArchivesOf(job), archives);
            EXPECT_EQ(LogWindowOf(job)->GetLogLines().front(),
                      wxString::Format("%s backup aborted: Could not access Job folder \"%s\" (%s).",
                                       BackupEngine::GetBackupTypeShortName(type), source, way.reason));
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            ASSERT_FALSE(statusCells.written.empty());
            EXPECT_EQ(statusCells.written.back(), title + ": Failed");
            EXPECT_TRUE(Notifications().back().StartsWith(
                wxString::Format("Job: \"%s\" %s Creation Failed.", title, BackupEngine::GetBackupTypeName(type))))
                << Notifications().back();
        }
    }
}

// A full backup holding an entry that would land outside its folder is
// refused as the reference of the next differential or incremental backup:
// the entry is named, no archive is made, and the backup, read whole, is not
// blamed.
TEST_F(ChainFailuresTest, AReferenceWithAnEntryOutsideItsFolderIsNamedAndNotBlamed)
{
    const struct {
        const char* name;
        int type;
        const char* failed;
    } cases[] = {
        {"differential", BackupTypeDifferential, "Differential backup completed successfully."},
        {"incremental", BackupTypeIncremental, "Incremental backup completed successfully."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Job job = ListedJob(wxString::Format("Reference%d", ++n), ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "first");
        const wxString full = BackUp(job, BackupTypeFull);
        ASSERT_FALSE(full.empty());
        ASSERT_TRUE(wxRemoveFile(full));
        WriteBytes(full, quorvel::test::ZipBuilder()
                             .Add("a.txt", "first")
                             .Add("../../escaped.txt", "out")
                             .Add(".quorvelinfo", FullManifest(job))
                             .Bytes());
        WriteBytes(job.GetSource() + "b.txt", "added");

        EXPECT_TRUE(BackUp(job, c.type).empty());
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(LogHas(job, c.failed));
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const wxString& line) {
            return line.StartsWith("Refused archive entry \"../../escaped.txt\": it would be written outside");
        }));
        for (const wxString& line : lines)
            EXPECT_FALSE(line.Contains("could not be read whole")) << line;
        wxArrayString anywhere;
        wxDir::GetAllFiles(Root(), &anywhere, "escaped.txt", wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
        EXPECT_TRUE(anywhere.empty());
    }
}

// An archive with two manifests at its root, the later one its own (the
// writers write the manifest last): the restore of its chain, like every
// other reader of the archive, takes the later one and applies its records,
// not the earlier one's.
TEST_F(ChainFailuresTest, OfTwoManifestsAtAnArchivesRootTheRestoreTakesTheLater)
{
    Job job = ListedJob("TwoManifests", ComparisonCrc32Checksum);
    const wxString full = ListBuiltFullBackup(job, {{"a.txt", "abc", 0, 0, -1}, {"b.txt", "xyz", 0, 0, -1}});
    const auto record = [](const std::string& name, const std::string& content) {
        uint32_t crc = 0;
        Crc32Update(crc, reinterpret_cast<const uint8_t*>(content.data()), static_cast<uint32_t>(content.size()));
        return "  <File name=\"" + name + "\" checksum=\"" + Crc32ToHex(crc) + "\"/>\n";
    };
    const auto manifest = [&](const std::string& records) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"TwoManifests\"/>\n"
               "  <JobSource Source=\"" + job.GetSource().utf8_string() + "\"/>\n  <JobType Type=\"Incremental\"/>\n"
               "  <DateTime>\n    <JobCreationDate Date=\"2020-01-02T10:00:00\"/>\n  </DateTime>\n"
               "  <AssociatedParentBackup ParentBackup=\"" + full.utf8_string() + "\"/>\n" + records +
               "</BackupInfo>\n";
    };
    const std::string earlier = manifest(record("b.txt", "xyz") + "  <FileForDeletion file=\"a.txt\"/>\n");
    const std::string later = manifest(record("a.txt", "abc") + record("b.txt", "xyz"));
    const wxString incremental = job.GetBackupFolder() + "_iTwoManifests_2020-01-02-10-00-00.zip";
    WriteBytes(incremental, quorvel::test::ZipBuilder().Add(".quorvelinfo", earlier).Add(".quorvelinfo", later).Bytes());
    Manager::Instance()->GetJobManager()->AddBackup(job, wxDateTime(time_t(1577959200)), incremental, "Incremental");

    const wxString restored = Restore(job, BackupTypeIncremental, incremental);
    EXPECT_TRUE(LogHas(job, "Restore from incremental backup completed successfully."));
    EXPECT_EQ(ReadBytes(restored + "a.txt"), "abc");
    EXPECT_EQ(ReadBytes(restored + "b.txt"), "xyz");
}
