// The restore commands that choose what to restore: the most recent
// backup, and a backup of one kind picked by the user; round trips over
// real backups.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <wx/filefn.h>

#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "RequestsFixture.h"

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

    // The job as listed, with its catalogue.
    Job Listed(const Job& job) const { return Manager::Instance()->GetJobManager()->FindJob(job); }

    // A chain of three backups over a changing source: full, differential,
    // incremental; each with the tree it saw.
    void MakeChain(const Job& job)
    {
        WriteBytes(job.GetSource() + "a.txt", "first");
        WriteBytes(job.GetSource() + "b/c.bin", Pattern(200000, 3));
        chain.push_back({BackupTypeFull, BackUp(job, BackupTypeFull), TreeOf(job.GetSource()), {}});
        WriteBytes(job.GetSource() + "a.txt", "second, longer");
        chain.push_back({BackupTypeDifferential, BackUp(job, BackupTypeDifferential), TreeOf(job.GetSource()), {}});
        WriteBytes(job.GetSource() + "new.txt", "new");
        chain.push_back({BackupTypeIncremental, BackUp(job, BackupTypeIncremental), TreeOf(job.GetSource()), {}});
        for (const ChainEntry& entry : chain)
            ASSERT_FALSE(entry.archive.empty());
    }

    std::vector<ChainEntry> chain;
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
