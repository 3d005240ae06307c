// Snapshots over real backup chains: one file restored as it stood at each
// backup of a chain full, differential, incremental, incremental, compared
// byte for byte with the copy kept when that backup was made.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <wx/filefn.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/Installed.h"
#include "engine/BackupEngine.h"
#include "engine/SnapshotRestore.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "ChangesFixture.h"
#include "RequestFakes.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::RecordingRequestPrompts;
using quorvel::test::RemoveTree;
using quorvel::test::ScriptedBackupPicker;
using quorvel::test::WriteBytes;

const wxString kMissingSnapshotText =
    "A snapshot of the file you have selected does not exist. It is possible the file did not exist at the time of "
    "the backup. It also possible it was deleted when the backup was made or was excluded from the backup "
    "altogether.";

// The file's content when a backup was made; nothing when it did not exist.
using FileStates = std::map<wxString, std::optional<std::string>>;

class SnapshotRestoreTest : public ChangesFixture {
protected:
    void SetUp() override
    {
        ChangesFixture::SetUp();
        requestPromptsInstalled = Installed<RequestPrompts>(requestPrompts);
        pickerInstalled = Installed<BackupPicker>(picker);
    }
    void TearDown() override
    {
        pickerInstalled.Uninstall();
        requestPromptsInstalled.Uninstall();
        ChangesFixture::TearDown();
    }

    // Writes or removes the source's files as the states say.
    void SetSource(const Job& job, const FileStates& states)
    {
        for (const auto& file : states) {
            const wxString path = job.GetSource() + file.first;
            if (file.second)
                WriteBytes(path, *file.second);
            else if (wxFileExists(path))
                wxRemoveFile(path);
        }
    }

    // Runs a snapshot of the file at the archive to its end; the content
    // saved, or nothing when nothing was saved.
    std::optional<std::string> Snapshot(const Job& job, const wxString& relative, const wxString& archive)
    {
        picker.pick = archive;
        requestPrompts.saveTo = PathOf(wxString::Format("saved-%d", ++saves));
        engine->ShowSnapshots(job.GetSource() + relative);
        EXPECT_TRUE(WaitForIdle(2 * SourceBytes(job)));
        if (!wxFileExists(requestPrompts.saveTo))
            return std::nullopt;
        return ReadBytes(requestPrompts.saveTo);
    }

    bool Notified(const wxString& text) const
    {
        const std::vector<wxString> notes = Notifications();
        return std::find(notes.begin(), notes.end(), text) != notes.end();
    }

    RecordingRequestPrompts requestPrompts;
    Installed<RequestPrompts> requestPromptsInstalled;
    ScriptedBackupPicker picker;
    Installed<BackupPicker> pickerInstalled;
    int saves = 0;
};

TEST_F(SnapshotRestoreTest, EachBackupOfAChainGivesTheFileAsItStoodThen)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    const std::string big = Pattern(300000, 1);
    std::string bigModified = big;
    bigModified.back() ^= 0x5a;
    const std::string bigGrown = bigModified + Pattern(250000, 2);
    // One state of the source per backup: full, differential, incremental,
    // incremental.
    const std::vector<std::pair<int, FileStates>> rounds = {
        {BackupTypeFull,
         {{"unchanged.txt", "never changes"},
          {"modified.bin", big},
          {"added.txt", std::nullopt},
          {"deleted.txt", "there at first"},
          {"sub/gone/inner.txt", "in a folder that goes"}}},
        {BackupTypeDifferential,
         {{"modified.bin", bigModified}, {"added.txt", "added after the full backup"}}},
        {BackupTypeIncremental,
         {{"modified.bin", bigGrown}, {"added.txt", "added, then changed"}, {"deleted.txt", std::nullopt}}},
        {BackupTypeIncremental, {{"modified.bin", big.substr(0, 1000)}}},
    };
    std::vector<wxString> archives;
    std::vector<FileStates> kept;
    FileStates now;
    for (const auto& round : rounds) {
        SetSource(job, round.second);
        for (const auto& file : round.second)
            now[file.first] = file.second;
        if (archives.size() == 3)
            RemoveTree((job.GetSource() + "sub/gone").utf8_string());
        if (archives.size() == 3)
            now["sub/gone/inner.txt"] = std::nullopt;
        archives.push_back(BackUp(job, round.first));
        ASSERT_FALSE(archives.back().empty());
        kept.push_back(now);
    }

    for (size_t b = 0; b < archives.size(); ++b) {
        for (const auto& file : kept[b]) {
            SCOPED_TRACE(wxString::Format("backup %zu, %s", b, file.first).utf8_string());
            requestPrompts.messages.clear();
            const std::optional<std::string> saved = Snapshot(job, file.first, archives[b]);
            ASSERT_EQ(saved.has_value(), file.second.has_value());
            if (saved) {
                EXPECT_TRUE(*saved == *file.second) << "the file differs from the copy kept at the backup";
                ASSERT_EQ(requestPrompts.messages.size(), 1u);
                EXPECT_EQ(requestPrompts.messages[0].caption, "Snapshot Restore Complete!");
                EXPECT_EQ(requestPrompts.messages[0].text,
                          wxString::Format("Snapshot restored successfully: \"%s\"", requestPrompts.saveTo));
            } else {
                ASSERT_EQ(requestPrompts.messages.size(), 1u);
                EXPECT_EQ(requestPrompts.messages[0].text, kMissingSnapshotText);
                EXPECT_EQ(requestPrompts.messages[0].caption, "Quorvel");
            }
        }
    }
}

TEST_F(SnapshotRestoreTest, AMissingSnapshotIsReportedAndItsOperationCanceled)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "kept.txt", "kept");
    const wxString full = BackUp(job, BackupTypeFull);
    requestPrompts.saveTo = PathOf("saved");

    picker.pick = full;
    engine->ShowSnapshots(job.GetSource() + "never-there.txt");
    ASSERT_TRUE(WaitForIdle());

    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, kMissingSnapshotText);
    EXPECT_EQ(requestPrompts.messages[0].icon, RequestPrompts::Icon::Information);
    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_TRUE(Notified("Docs: Snapshot Restore canceled.."));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
}

TEST_F(SnapshotRestoreTest, ACancelledSaveDialogWritesNothingAndShowsNoSuccess)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    requestPrompts.saveTo = wxString();

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    ASSERT_EQ(requestPrompts.saveDialogs.size(), 1u);
    EXPECT_EQ(requestPrompts.saveDialogs[0].title, "Select a location to save \"report.txt\" to: ");
    EXPECT_EQ(requestPrompts.saveDialogs[0].fileName, "report.txt");
    EXPECT_EQ(requestPrompts.saveDialogs[0].filter, "TXT files (*.txt)|*.txt");
    EXPECT_TRUE(requestPrompts.messages.empty()) << "no success is shown";
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
    EXPECT_TRUE(Notified("Docs: Snapshot Restore canceled.."));
}

TEST_F(SnapshotRestoreTest, ASavedSnapshotEndsCompletedAndReplacesTheChosenFile)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "as backed up");
    picker.pick = BackUp(job, BackupTypeFull);
    requestPrompts.saveTo = PathOf("elsewhere/report.txt");
    WriteBytes(requestPrompts.saveTo, "an older file the user chose to replace");

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(ReadBytes(requestPrompts.saveTo), "as backed up");
    EXPECT_TRUE(LogHas(job, "Determining snapshot type"));
    EXPECT_TRUE(LogHas(job, "Snapshot type was: full"));
    EXPECT_TRUE(LogHas(job, "Performing post-backup actions."));
    EXPECT_EQ(LogWindowOf(job)->Title(), "Docs: Snapshot Restore");
}

TEST_F(SnapshotRestoreTest, ABrokenChainFailsTheOperationWithoutASnapshot)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "a.txt", "one");
    const wxString full = BackUp(job, BackupTypeFull);
    WriteBytes(job.GetSource() + "a.txt", "two");
    const wxString first = BackUp(job, BackupTypeIncremental);
    WriteBytes(job.GetSource() + "a.txt", "three");
    const wxString second = BackUp(job, BackupTypeIncremental);
    ASSERT_TRUE(wxRemoveFile(first));

    EXPECT_FALSE(Snapshot(job, "a.txt", second).has_value());
    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    EXPECT_TRUE(requestPrompts.messages.empty());
    EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Docs\" Snapshot Restore Failed."))
        << Notifications().back();
    EXPECT_TRUE(LogHas(job, wxString::Format("Parent backup: \"%s\" missing. Snapshot Restore Failed.", first)));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
}

// A cancel while the worker waits for the save dialog ends the worker: it
// saves nothing when the dialog answers later.
TEST_F(SnapshotRestoreTest, ACancelWhileTheSaveDialogIsOpenEndsTheWait)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    requestPrompts.saveTo = PathOf("saved.txt");
    requestPrompts.whileSaveDialogOpen = [&] {
        engine->CancelJobOperation(job);
        // The worker leaves its wait without this answer.
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !engine->IsAnyWorkerAlive(); }));
    };

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(requestPrompts.saveDialogs.size(), 1u);
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_TRUE(requestPrompts.messages.empty());
    EXPECT_TRUE(Notified("Docs: Snapshot Restore canceled.."));
}

TEST_F(SnapshotRestoreTest, AFileNamedInAnotherLetterCaseHasNoSnapshot)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    EXPECT_FALSE(Snapshot(job, "Report.txt", picker.pick).has_value());
    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, kMissingSnapshotText);
}

TEST_F(SnapshotRestoreTest, ASnapshotThatCannotBeWrittenIsReportedAsAFailure)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    requestPrompts.saveTo = PathOf("no-such-folder/report.txt");

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text,
              wxString::Format("The snapshot could not be saved to \"%s\".", requestPrompts.saveTo));
    EXPECT_EQ(requestPrompts.messages[0].icon, RequestPrompts::Icon::Error);
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
    EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Docs\" Snapshot Restore Failed."));
}

// A backup of a kind that no snapshot knows retrieves nothing and is not
// reported as a success.
TEST_F(SnapshotRestoreTest, AnUnknownKindRetrievesNothingAndFails)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    const wxString full = BackUp(job, BackupTypeFull);
    Job listed = Manager::Instance()->GetJobManager()->FindJob(job);
    for (auto& entry : listed.GetBackups())
        entry.second.second = "Weekly";
    Manager::Instance()->GetJobManager()->ForEachListedJob([&](Job& each) {
        if (each == listed)
            each.GetBackups() = listed.GetBackups();
    });
    picker.pick = full;
    requestPrompts.saveTo = PathOf("saved.txt");

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
    EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Docs\" Snapshot Restore Failed."));
}

TEST(SnapshotRestoreTexts, TheSaveDialogNamesTheFileAndItsType)
{
    const struct {
        const char* file;
        const char* title;
        const char* filter;
    } cases[] = {
        {"/s/report.txt", "Select a location to save \"report.txt\" to: ", "TXT files (*.txt)|*.txt"},
        {"/s/archive.tar.gz", "Select a location to save \"archive.tar.gz\" to: ", "GZ files (*.gz)|*.gz"},
        {"/s/README", "Select a location to save \"README\" to: ", " files (*.)|*."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotRestore::SaveTitle(c.file), c.title);
        EXPECT_EQ(SnapshotRestore::SaveFilter(c.file), c.filter);
    }
}

}  // namespace
