// The restore commands that choose what to restore: the most recent
// backup, and a backup of one kind picked by the user; round trips over
// real backups.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupEngine.h"
#include "engine/UnreadableBackups.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "support/EnvironmentScope.h"
#include "support/Unprivileged.h"
#include "RequestsFixture.h"
#include "SpoiledEntries.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::WriteBytes;

class RestoreRequestsTest : public RequestsFixture {
protected:

    bool Notified(const wxString& text) const
    {
        const std::vector<wxString> notes = Notifications();
        return std::find(notes.begin(), notes.end(), text) != notes.end();
    }

    bool NotifiedStartingWith(const wxString& start) const
    {
        const std::vector<wxString> notes = Notifications();
        return std::any_of(notes.begin(), notes.end(), [&](const wxString& note) { return note.StartsWith(start); });
    }

    // Whether the end of a failed restore of the most recent backup was
    // told, for `reason`.
    bool NotifiedMostRecentFailed(const Job& job, const wxString& reason) const
    {
        const wxString start = "Job: \"" + job.GetTitle() + "\" Most Recent Backup Restore Failed. ";
        const std::vector<wxString> notes = Notifications();
        return std::any_of(notes.begin(), notes.end(), [&](const wxString& note) {
            return note.StartsWith(start) && note.EndsWith(" Reason: " + reason);
        });
    }

    // The job as listed, with its catalogue.
    Job Listed(const Job& job) const { return Manager::Instance()->GetJobManager()->FindJob(job); }
};

TEST_F(RestoreRequestsTest, EachKindPickedIsRestoredAsItWasBackedUp)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    MakeChain(job);
    for (const ChainEntry& entry : chain) {
        SCOPED_TRACE(entry.archive.utf8_string());
        Job listed = Listed(job);
        picker.pick = entry.archive;
        picker.offered.clear();
        prompts.folder = PathOf(wxString::Format("restored-%d", entry.type));
        if (entry.type == BackupTypeFull)
            engine->RestoreFullBackup(listed);
        else if (entry.type == BackupTypeDifferential)
            engine->RestoreDifferentialBackup(listed);
        else
            engine->RestoreIncrementalBackup(listed);
        ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        ASSERT_EQ(picker.offered.size(), 1u);
        EXPECT_EQ(picker.offered[0].size(), 1u) << "only the backups of the kind are offered";
        EXPECT_FALSE(picker.askedForSnapshots[0]);
        ExpectSameTree(Restored(prompts.folder + "/Docs/"), entry.expected);
        EXPECT_EQ(LogWindowOf(job)->Title(), "Docs: " + BackupEngine::GetBackupTypeName(entry.type) + " Restore");
    }
}

TEST_F(RestoreRequestsTest, TheMostRecentBackupIsRestoredByItsKind)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    MakeChain(job);
    Job listed = Listed(job);
    prompts.folder = PathOf("recent");
    engine->RestoreMostRecentBackup(listed);
    ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
    EXPECT_TRUE(Notified("Most recent backup was incremental."));
    EXPECT_TRUE(picker.offered.empty());
    ExpectSameTree(Restored(prompts.folder + "/Docs/"), chain.back().expected);
}

// A backup of the job that cannot be read, and may be newer than the newest
// one that can, is named with the system's reason and nothing is restored:
// never an older state without a word; so is one stamped in the same second,
// which may be the newer. One that is older changes nothing.
// Permissions do not stop root: the case runs as another user.
TEST_F(RestoreRequestsTest, TheMostRecentBackupOrNothingWhenANewerOneCannotBeRead)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString older = " To restore an older backup, choose it through File > Restore > Full, Differential or "
                           "Incremental Backup.";
    struct Case {
        const char* what;
        // Makes a backup unreadable; the text told, empty when the most
        // recent backup is restored.
        std::function<wxString(const Job& job)> spoil;
    };
    const std::vector<Case> cases = {
        {"the newest archive",
         [&](const Job& job) {
             EXPECT_EQ(::chmod(chain.back().archive.fn_str(), 0), 0);
             return "The most recent backup of the job \"" + job.GetTitle() + "\" may be \"" +
                    chain.back().archive + "\", which Quorvel cannot read: Permission denied. Nothing was restored." +
                    older;
         }},
        {"an archive stamped in the same second as the newest",
         [&](const Job& job) {
             // Its name says nothing of which of the two came first.
             const wxString stamp = StampOfBackupArchiveName(LastPathComponent(chain.back().archive));
             EXPECT_FALSE(stamp.empty());
             const wxString twin = job.GetBackupFolder() + "_f" + job.GetTitle() + "_" + stamp + ".zip";
             WriteBytes(twin, "not read");
             EXPECT_EQ(::chmod(twin.fn_str(), 0), 0);
             return "The most recent backup of the job \"" + job.GetTitle() + "\" may be \"" + twin +
                    "\", which Quorvel cannot read: Permission denied. Nothing was restored." + older;
         }},
        {"a folder of the job's backups",
         [&](const Job& job) {
             const wxString folder = job.GetBackupFolder() + "moved/";
             EXPECT_TRUE(wxMkdir(folder, 0));
             return "The most recent backup of the job \"" + job.GetTitle() + "\" may lie in the folder \"" +
                    folder + "\", which Quorvel cannot read: Permission denied. Nothing was restored." + older;
         }},
        {"an archive older than the newest",
         [&](const Job& job) {
             const wxString old = job.GetBackupFolder() + "_i" + job.GetTitle() + "_2000-01-01-10-00-00.zip";
             WriteBytes(old, "not read");
             EXPECT_EQ(::chmod(old.fn_str(), 0), 0);
             return wxString();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Docs%d", ++n), ComparisonCrc32Checksum);
        chain.clear();
        MakeChain(job);
        const wxString told = c.spoil(job);
        // The job as a reading of its backups lists it.
        Job listed = Listed(job);
        BackupEngine::ReadBackupsList(listed);
        ASSERT_EQ(listed.GetUnreadableBackups().size(), 1u);
        prompts.folder = PathOf(wxString::Format("recent-%d", n));

        engine->RestoreMostRecentBackup(listed);
        ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        if (told.empty()) {
            EXPECT_TRUE(Notified("Most recent backup was incremental."));
            ExpectSameTree(Restored(prompts.folder + "/" + job.GetTitle() + "/"), chain.back().expected);
            continue;
        }
        EXPECT_TRUE(NotifiedMostRecentFailed(job, told))
            << (Notifications().empty() ? wxString() : Notifications().back());
        EXPECT_TRUE(LogHas(job, told));
        EXPECT_FALSE(NotifiedStartingWith("Most recent backup was"));
        EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing restored";
        EXPECT_EQ(engine->GetActiveOperationCount(), 0u);
    }
}

// The job's data folder lost (a new computer pointed at the backups): its
// catalogue is made anew from the backup folder, where the newest archive
// cannot be read whole, cut short or its manifest's header damaged. The
// reading tells it; Restore Most Recent names it with the reason, restores
// nothing and ends Failed, never restoring the backup before it as the most
// recent; that one is still offered by its picker and restores.
TEST_F(RestoreRequestsTest, MostRecentRestoresNothingWhenTheNewestArchiveCannotBeReadWhole)
{
    const struct {
        const char* what;
        std::function<void(const wxString& archive)> spoil;
    } cases[] = {
        {"cut short",
         [](const wxString& archive) {
             const std::string whole = ReadBytes(archive);
             WriteBytes(archive, whole.substr(0, whole.size() / 2));
         }},
        {"its manifest's header damaged",
         [](const wxString& archive) {
             SpoilEntry(archive, EntryNamed(archive, [](const std::string& name) { return name == ".quorvelinfo"; }),
                        true);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ListedJob(wxString::Format("Lost%d", ++n), ComparisonCrc32Checksum);
        chain.clear();
        MakeChain(job);
        const wxString newest = chain.back().archive;
        c.spoil(newest);
        ASSERT_TRUE(wxRemoveFile(job.GetBackupsListFolder() + "Backups.qvpb"));
        Job listed = Listed(job);

        BackupEngine::ReadBackupsList(listed);

        ASSERT_EQ(listed.GetUnreadableBackups(), (UnreadableBackupList{{newest, kNotReadWholeReason}}));
        EXPECT_TRUE(Notified(UnreadableBackupsText(job.GetTitle(), listed.GetUnreadableBackups())));
        ASSERT_EQ(listed.GetBackups().size(), 2u);
        prompts.folder = PathOf(wxString::Format("recent-%d", n));
        engine->RestoreMostRecentBackup(listed);
        ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        const wxString told = "The most recent backup of the job \"" + job.GetTitle() + "\" may be \"" + newest +
                              "\", which Quorvel cannot read: " + kNotReadWholeReason +
                              ". Nothing was restored. To restore an older backup, choose it through File > Restore "
                              "> Full, Differential or Incremental Backup.";
        EXPECT_TRUE(NotifiedMostRecentFailed(job, told))
            << (Notifications().empty() ? wxString() : Notifications().back());
        EXPECT_TRUE(LogHas(job, told));
        EXPECT_FALSE(NotifiedStartingWith("Most recent backup was"));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing restored";

        const ChainEntry& before = chain[1];
        picker.pick = before.archive;
        picker.offered.clear();
        prompts.folder = PathOf(wxString::Format("picked-%d", n));
        engine->RestoreDifferentialBackup(listed);
        ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        ASSERT_EQ(picker.offered.size(), 1u);
        ExpectSameTree(Restored(prompts.folder + "/" + job.GetTitle() + "/"), before.expected);
    }
}

// The newest backup's name no longer leads to a file (its archive linked to
// a disk not mounted on this computer, a folder or a pipe in its place),
// whether the job's data folder is lost or keeps the catalogue that lists
// it: the reading lists it as unreadable with the reason and tells it;
// Restore Most Recent names it, restores nothing and never takes the
// backup before it for the most recent. A folder bearing the backup's
// name is not looked into for backups.
TEST_F(RestoreRequestsTest, MostRecentRestoresNothingWhenTheNewestNameLeadsToNoFile)
{
    const struct {
        const char* what;
        // Puts it in the archive's place; a folder takes a copy of an older
        // backup, named as the newest.
        std::function<void(const wxString& archive, const wxString& older)> put;
        const char* reason;
    } kinds[] = {
        {"a link to nothing",
         [](const wxString& archive, const wxString&) {
             EXPECT_EQ(::symlink("/nonexistent/x.zip", archive.fn_str()), 0);
         },
         "No such file or directory"},
        {"a folder",
         [](const wxString& archive, const wxString& older) {
             EXPECT_TRUE(wxMkdir(archive, 0700));
             EXPECT_TRUE(wxCopyFile(older, archive + "/" + LastPathComponent(archive)));
         },
         "Is a directory"},
        {"a named pipe",
         [](const wxString& archive, const wxString&) { EXPECT_EQ(::mkfifo(archive.fn_str(), 0600), 0); },
         "Is a named pipe, not a file"},
    };
    int n = 0;
    for (const auto& kind : kinds) {
        for (const bool catalogueKept : {false, true}) {
            SCOPED_TRACE(wxString::Format("%s, the catalogue %s", kind.what, catalogueKept ? "kept" : "lost"));
            const Job job = ListedJob(wxString::Format("Gone%d", ++n), ComparisonCrc32Checksum);
            chain.clear();
            MakeChain(job);
            const wxString newest = chain.back().archive;
            ASSERT_TRUE(wxRemoveFile(newest));
            kind.put(newest, chain[1].archive);
            for (const wxString& archive : BackupEngine::ListBackupArchives(job.GetBackupFolder()))
                EXPECT_FALSE(archive.StartsWith(newest)) << archive;
            if (!catalogueKept)
                ASSERT_TRUE(wxRemoveFile(job.GetBackupsListFolder() + "Backups.qvpb"));
            Job listed = Listed(job);

            BackupEngine::ReadBackupsList(listed);

            ASSERT_EQ(listed.GetUnreadableBackups(), (UnreadableBackupList{{newest, kind.reason}}));
            EXPECT_TRUE(Notified(UnreadableBackupsText(job.GetTitle(), listed.GetUnreadableBackups())));
            ASSERT_EQ(listed.GetBackups().size(), 2u);
            prompts.folder = PathOf(wxString::Format("recent-%d", n));
            engine->RestoreMostRecentBackup(listed);
            ASSERT_TRUE(WaitForIdle(3 * SourceBytes(job)));
            const wxString told = "The most recent backup of the job \"" + job.GetTitle() + "\" may be \"" +
                                  newest + "\", which Quorvel cannot read: " + kind.reason +
                                  ". Nothing was restored. To restore an older backup, choose it through File > "
                                  "Restore > Full, Differential or Incremental Backup.";
            EXPECT_TRUE(NotifiedMostRecentFailed(job, told))
                << (Notifications().empty() ? wxString() : Notifications().back());
            EXPECT_FALSE(NotifiedStartingWith("Most recent backup was"));
            EXPECT_EQ(StatusOf(job), JobStatusFailed);
            EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing restored";
        }
    }
}

// A job none of whose backups can be read restores nothing and says why,
// not that it has none.
TEST_F(RestoreRequestsTest, WhenNoBackupCanBeReadMostRecentSaysWhy)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "first");
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_EQ(::chmod(full.fn_str(), 0), 0);
    Job listed = Listed(job);
    BackupEngine::ReadBackupsList(listed);
    ASSERT_TRUE(listed.GetBackups().empty());
    prompts.folder = PathOf("recent");

    engine->RestoreMostRecentBackup(listed);
    ASSERT_TRUE(WaitForIdle());
    const wxString told = "The most recent backup of the job \"Docs\" may be \"" + full +
                          "\", which Quorvel cannot read: Permission denied. Nothing was restored.";
    EXPECT_TRUE(NotifiedMostRecentFailed(job, told))
        << (Notifications().empty() ? wxString() : Notifications().back());
    EXPECT_TRUE(LogHas(job, told));
    EXPECT_FALSE(LogHas(job, "Could not find any backups associated with the job: \"Docs\"."));
    EXPECT_FALSE(wxDirExists(prompts.folder));
}

// Restore Most Recent's refusal is a restore that failed: its line is in
// the job's log, which is kept among the job's past operations, listed
// Failed, and the job's row shows Failed.
TEST_F(RestoreRequestsTest, MostRecentsRefusalIsKeptInTheJobsLogAsAFailedRestore)
{
    const Job job = ListedJob("Refused", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "first");
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    Job listed = Listed(job);
    const wxString newer = job.GetBackupFolder() + "_iRefused_2999-01-01-10-00-00.zip";
    listed.GetUnreadableBackups().push_back({newer, "Input/output error"});
    prompts.folder = PathOf("recent");

    engine->RestoreMostRecentBackup(listed);
    ASSERT_TRUE(WaitForIdle());
    const wxString told = "The most recent backup of the job \"Refused\" may be \"" + newer +
                          "\", which Quorvel cannot read: Input/output error. Nothing was restored. To restore an "
                          "older backup, choose it through File > Restore > Full, Differential or Incremental Backup.";
    EXPECT_TRUE(LogHas(job, told));
    EXPECT_EQ(LogWindowOf(job)->Title(), "Refused: Most Recent Backup Restore");
    RecentIndexCleaner index(BackupOperation::JobLogFolder(job));
    const std::vector<PastOperationRow> rows = index.Fill(LogCleanupLimits{}, wxDateTime::Now());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().execution, "Most Recent Backup Restore");
    EXPECT_EQ(rows.back().status, "Failed");
    EXPECT_NE(wxString::FromUTF8(ReadBytes(rows.back().file)).Find(told), wxNOT_FOUND) << rows.back().file;
    EXPECT_TRUE(NotifiedMostRecentFailed(job, told));
    EXPECT_EQ(StatusOf(job), JobStatusFailed);
    EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing restored";
    EXPECT_EQ(engine->GetActiveOperationCount(), 0u);
}

// Restore Most Recent compares the names' time stamps of the newest
// readable backup and of an unreadable one as they are, also where they lie
// in the hour the clock skips or repeats; an unreadable backup between the
// oldest and the newest readable ones stops nothing.
TEST_F(RestoreRequestsTest, MostRecentComparesTheBackupsTimesAsTheirNamesHoldThem)
{
    const struct {
        const char* what;
        std::vector<const char*> readable;  // the names' stamps of full backups, oldest first
        const char* unreadable;             // the name's stamp of an unreadable incremental backup
        bool refused;
    } cases[] = {
        {"in the hour the clock skips, the unreadable one later", {"2023-03-26-02-30-00"}, "2023-03-26-02-45-00",
         true},
        {"in the hour the clock repeats, the unreadable one later", {"2023-10-29-02-30-00"}, "2023-10-29-02-45-00",
         true},
        {"in the hour the clock repeats, the unreadable one earlier", {"2023-10-29-02-45-00"}, "2023-10-29-02-30-00",
         false},
        {"between the oldest and the newest readable", {"2023-01-10-10-00-00", "2023-12-10-10-00-00"},
         "2023-06-10-10-00-00", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const wxString title = wxString::Format("Dst%d", ++n);
        const Job job = ListedJob(title, ComparisonCrc32Checksum);
        Job listed = Listed(job);
        listed.GetBackups().clear();
        Tree newest;
        for (const char* stamp : c.readable) {
            WriteBytes(job.GetSource() + "a.txt", stamp);
            newest = TreeOf(job.GetSource());
            const wxString made = BackUp(job, BackupTypeFull);
            ASSERT_FALSE(made.empty());
            const wxString named = job.GetBackupFolder() + "_f" + title + "_" + stamp + ".zip";
            ASSERT_TRUE(wxRenameFile(made, named));
            // Dated as the catalogue dates it: its manifest's time, read as
            // local time.
            wxString iso = stamp;
            iso[10] = 'T';
            iso[13] = ':';
            iso[16] = ':';
            wxDateTime created;
            {
                quorvel::test::EnvironmentScope zone("TZ", "Europe/Berlin");
                ::tzset();
                ASSERT_TRUE(created.ParseISOCombined(iso, 'T'));
            }
            ::tzset();
            listed.AddBackup(created, named, "Full");
        }
        const wxString unreadable = job.GetBackupFolder() + "_i" + title + "_" + c.unreadable + ".zip";
        listed.GetUnreadableBackups() = {{unreadable, "Input/output error"}};
        prompts.folder = PathOf(wxString::Format("dst-%d", n));
        {
            quorvel::test::EnvironmentScope zone("TZ", "Europe/Berlin");
            ::tzset();
            engine->RestoreMostRecentBackup(listed);
            EXPECT_TRUE(WaitForIdle(3 * SourceBytes(job)));
        }
        ::tzset();
        if (c.refused) {
            EXPECT_TRUE(LogHasLineWith(job, "may be \"" + unreadable + "\", which Quorvel cannot read"));
            EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing restored";
            continue;
        }
        EXPECT_FALSE(LogHasLineWith(job, "The most recent backup of the job"));
        ExpectSameTree(Restored(prompts.folder + "/" + title + "/"), newest);
    }
}

TEST_F(RestoreRequestsTest, NothingToChooseOrACancelledPickerEndsCanceledAndWritesNothing)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "first");
    const wxString full = BackUp(job, BackupTypeFull);
    prompts.folder = PathOf("restored");

    // No differential backup: the message, then the record ends.
    Job listed = Listed(job);
    engine->RestoreDifferentialBackup(listed);
    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, "There are no differential backups to restore to.");
    EXPECT_EQ(requestPrompts.messages[0].caption, "Quorvel");
    EXPECT_TRUE(picker.offered.empty());
    ASSERT_TRUE(WaitForIdle());
    EXPECT_TRUE(NotifiedStartingWith("Job: \"Docs\" Differential Backup Restore Canceled."))
        << Notifications().back();

    // The picker cancelled: no message, the same end.
    picker.pick = wxString();
    engine->RestoreFullBackup(listed);
    ASSERT_TRUE(WaitForIdle());
    EXPECT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(picker.offered.size(), 1u);
    EXPECT_TRUE(NotifiedStartingWith("Job: \"Docs\" Full Backup Restore Canceled."));
    EXPECT_FALSE(wxDirExists(prompts.folder)) << "nothing written";
    EXPECT_EQ(engine->GetActiveOperationCount(), 0u);
    EXPECT_NE(StatusOf(job), JobStatusRunning);
}

TEST_F(RestoreRequestsTest, AJobThatBecameBusyWhileThePickerWasOpenIsNotStartedTwice)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "first");
    picker.pick = BackUp(job, BackupTypeFull);
    prompts.folder = PathOf("restored");
    // A backup of the job starts (by its schedule, say) while the user picks.
    picker.whilePicking = [&] { engine->CreateFullBackup(job); };

    Job listed = Listed(job);
    engine->RestoreFullBackup(listed);
    // The backup of one small file may have ended already.
    EXPECT_LE(engine->GetActiveOperationCount(), 1u) << "only the backup runs";
    ASSERT_TRUE(WaitForIdle(SourceBytes(job)));
    EXPECT_FALSE(wxDirExists(prompts.folder)) << "the restore did not run";
    EXPECT_TRUE(Notified("Docs: Full Backup Restore was not started: another operation of the job is running."));
    EXPECT_EQ(ArchivesOf(job).size(), 2u) << "the backup did run";
}

TEST_F(RestoreRequestsTest, ABusyJobOrAnEmptyCatalogueStartsNothing)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    Job listed = Listed(job);
    engine->RestoreMostRecentBackup(listed);
    engine->RestoreIncrementalBackup(listed);
    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, "There are no incremental backups to restore to.");
    ASSERT_TRUE(WaitForIdle());

    WriteBytes(job.GetSource() + "a.txt", "first");
    picker.pick = BackUp(job, BackupTypeFull);
    BackupOperation running("Full Backup", job, true);
    engine->AddOperation(running);
    listed = Listed(job);
    engine->RestoreMostRecentBackup(listed);
    engine->RestoreFullBackup(listed);
    EXPECT_TRUE(picker.offered.empty());
    EXPECT_EQ(engine->GetActiveOperationCount(), 1u);
    engine->RemoveOperation(running);
}

}  // namespace
