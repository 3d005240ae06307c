// Snapshots over real backup chains: one file restored as it stood at each
// backup of a chain full, differential, incremental, incremental, compared
// byte for byte with the copy kept when that backup was made.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "engine/Checksums.h"
#include "engine/OperationTrace.h"
#include "engine/PatchInfo.h"
#include "engine/SnapshotRestore.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "support/StampedTree.h"
#include "support/Unprivileged.h"
#include "support/ZipBuilder.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

// Expected text whenever the chosen archive holds no entry for the asked file; compared exactly,
// so any change in wording or spacing in the engine must be repeated here.
const wxString kMissingSnapshotText =
    "A snapshot of the file you have selected does not exist. It is possible the file did not exist at the time of "
    "the backup. It also possible it was deleted when the backup was made or was excluded from the backup "
    "altogether.";

// Gives the CRC32 of `bytes` as hex, the form the hand-made manifests use to record a file's
// checksum, so a record matches only the content it was computed from.
std::string Crc32Text(const std::string& bytes)
{
    uint32_t state = 0;
    // The size is cast to 32 bits, so this helper is meant only for the short strings used in
    // these tests.
    Crc32Update(state, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return Crc32ToHex(state);
}

// A manifest written by hand for the job titled `title`, of its source, with
// `records` after its header.
std::string HandMadeManifest(const char* title, const Job& job, const char* type, const wxString& parent,
                             const std::string& records)
{
    // The creation date and header are fixed; only the title, source, type, optional parent and
    // records vary between the hand-made archives.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BackupInfo>\n  <JobName Title=\"" +
                      std::string(title) + "\"/>\n  <JobSource Source=\"" + job.GetSource().utf8_string() +
                      "\"/>\n  <JobType Type=\"" + type +
                      "\"/>\n  <DateTime>\n    <JobCreationDate Date=\"2020-01-01T10:00:00\"/>\n  </DateTime>\n";
    // Only a chained backup names a parent; a full manifest is passed an empty `parent` and gets
    // no parent element.
    if (!parent.empty())
        xml += "  <AssociatedParentBackup ParentBackup=\"" + parent.utf8_string() + "\"/>\n";
    return xml + records + "</BackupInfo>\n";
}

// The file's content when a backup was made; nothing when it did not exist.
using FileStates = std::map<wxString, std::optional<std::string>>;

// Builds on RequestsFixture, whose prompt recorder (`requestPrompts`), archive picker (`picker`),
// engine and helpers such as BackUp, Restore and LogHas stand between the engine and any dialog.
class SnapshotRestoreTest : public RequestsFixture {
protected:

    // Writes or removes the source's files as the states say.
    void SetSource(const Job& job, const FileStates& states)
    {
        // Files absent from `states` are left as they are, so each round lists only what changed
        // since the previous backup.
        for (const auto& file : states) {
            const wxString path = job.GetSource() + file.first;
            // An empty optional removes the file, but only if it exists, so naming an already
            // absent file is harmless.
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
        // An empty path means no file was saved, whether the snapshot was missing, failed or was
        // canceled.
        const wxString saved = SaveSnapshot(job, relative, archive);
        if (saved.empty())
            return std::nullopt;
        return ReadBytes(saved);
    }

    // The archives of a chain full, incremental, incremental, which saw the
    // job's "a.txt" as "one", "two" and "three".
    std::vector<wxString> ChainOfThree(const Job& job)
    {
        std::vector<wxString> chain;
        // Index 0 is the full backup; indices 1 and 2 each depend on the archive before them,
        // which the broken-chain and unreadable-backup tests rely on.
        const int types[] = {BackupTypeFull, BackupTypeIncremental, BackupTypeIncremental};
        const char* const texts[] = {"one", "two", "three"};
        for (size_t i = 0; i < 3; ++i) {
            // The content is rewritten before each backup, so archive i holds "one", "two" or
            // "three" as its state of a.txt.
            WriteBytes(job.GetSource() + "a.txt", texts[i]);
            chain.push_back(BackUp(job, types[i]));
        }
        return chain;
    }

    // Looks for an exact match among every notification shown so far, not only the last one.
    bool Notified(const wxString& text) const
    {
        const std::vector<wxString> notes = Notifications();
        return std::find(notes.begin(), notes.end(), text) != notes.end();
    }
};

TEST_F(SnapshotRestoreTest, EachBackupOfAChainGivesTheFileAsItStoodThen)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    // Pattern(300000, 1) is large enough that later rounds exercise changed and grown content, not
    // only small text files.
    const std::string big = Pattern(300000, 1);
    std::string bigModified = big;
    // Flipping only the last byte keeps the size at 300000 while making the content differ at its
    // very end.
    bigModified.back() ^= 0x5a;
    // 300000 modified bytes plus 250000 new ones gives 550000 bytes, so the incremental sees a
    // file that grew.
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
    // archives[b] and kept[b] share an index: the archive made in round b and the full source
    // state it should reproduce.
    std::vector<wxString> archives;
    std::vector<FileStates> kept;
    // `now` accumulates every file ever named, so a later round's expectations still include files
    // that did not change in that round.
    FileStates now;
    for (const auto& round : rounds) {
        SetSource(job, round.second);
        for (const auto& file : round.second)
            now[file.first] = file.second;
        // Only before the fourth backup (three archives made) is the folder removed, so the first
        // three archives still see inner.txt.
        if (archives.size() == 3)
            RemoveTree((job.GetSource() + "sub/gone").utf8_string());
        // Without this, the expected state for the last backup would still claim inner.txt exists
        // and its snapshot would be expected to succeed.
        if (archives.size() == 3)
            now["sub/gone/inner.txt"] = std::nullopt;
        archives.push_back(BackUp(job, round.first));
        ASSERT_FALSE(archives.back().empty());
        kept.push_back(now);
    }

    // Every file of every round is asked of every archive, including files absent at that backup,
    // such as added.txt in the full one, which must report a missing snapshot.
    for (size_t b = 0; b < archives.size(); ++b) {
        for (const auto& file : kept[b]) {
            SCOPED_TRACE(wxString::Format("backup %zu, %s", b, file.first).utf8_string());
            // Cleared per file so that exactly one message, this snapshot's, is checked below.
            requestPrompts.messages.clear();
            const std::optional<std::string> saved = Snapshot(job, file.first, archives[b]);
            // ASSERT rather than EXPECT: comparing contents below needs both sides present.
            ASSERT_EQ(saved.has_value(), file.second.has_value());
            if (saved) {
                // Compared with == rather than EXPECT_EQ, so a mismatch of half-megabyte strings
                // is not printed in full.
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

    // `picker.pick` is the archive answered when the engine asks which backup to take the snapshot
    // from.
    picker.pick = full;
    engine->ShowSnapshots(job.GetSource() + "never-there.txt");
    // ShowSnapshots runs through the engine's worker; the checks below are valid only after it has
    // gone idle.
    ASSERT_TRUE(WaitForIdle());

    ASSERT_EQ(requestPrompts.messages.size(), 1u);
    EXPECT_EQ(requestPrompts.messages[0].text, kMissingSnapshotText);
    EXPECT_EQ(requestPrompts.messages[0].icon, RequestPrompts::Icon::Information);
    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_TRUE(Notified("Docs: Snapshot Restore canceled.."));
    // Post-backup actions run only on a completed snapshot restore; a canceled one must not reach
    // them.
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
}

TEST_F(SnapshotRestoreTest, ACancelledSaveDialogWritesNothingAndShowsNoSuccess)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    // The save dialog answers with no path, which the engine treats as a cancel.
    requestPrompts.saveTo = wxString();

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    ASSERT_EQ(requestPrompts.saveDialogs.size(), 1u);
    EXPECT_EQ(requestPrompts.saveDialogs[0].title, "Select a location to save \"report.txt\" to: ");
    // The proposed path is the file's place in the source, not somewhere under the test folder.
    EXPECT_EQ(requestPrompts.saveDialogs[0].filePath, job.GetSource() + "report.txt")
        << "the dialog proposes the file's name in its folder";
    EXPECT_EQ(requestPrompts.saveDialogs[0].filter, "TXT files (*.txt)|*.txt");
    // A cancel at the save dialog ends with a notification only, not a message box.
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
    // An existing file at the chosen path must be overwritten with the snapshot, not kept or
    // renamed.
    WriteBytes(requestPrompts.saveTo, "an older file the user chose to replace");

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(ReadBytes(requestPrompts.saveTo), "as backed up");
    EXPECT_TRUE(LogHas(job, "Determining snapshot type"));
    EXPECT_TRUE(LogHas(job, "Snapshot type was: full"));
    // Present here and absent in the canceled and failed tests: only success reaches post-backup
    // actions.
    EXPECT_TRUE(LogHas(job, "Performing post-backup actions."));
    EXPECT_EQ(LogWindowOf(job)->Title(), "Docs: Snapshot Restore");
}

// Every box that tells how a snapshot restore ended is shown once its end
// is recorded: a power cut while the box is open leaves an operation that
// the next start lists as it ended, never as cut off.
TEST_F(SnapshotRestoreTest, EachEndIsShownOnlyOnceItIsRecorded)
{
    // One row per way a snapshot restore can end, with the box it shows and the end status that
    // must already be on disk while that box is open.
    const struct {
        const char* what;
        const char* title;
        const char* file;    // asked for, below the source
        const char* saveTo;  // below the test's folder
        const char* caption;
        RequestPrompts::Icon icon;
        const char* ended;
    } cases[] = {
        {"saved", "Saved", "report.txt", "saved.txt", "Snapshot Restore Complete!", RequestPrompts::Icon::Information,
         "Completed Successfully"},
        {"not saved", "NotSaved", "report.txt", "no-such-folder/saved.txt", "Quorvel", RequestPrompts::Icon::Error,
         "Failed"},
        {"not in the backup", "Missing", "never-there.txt", "saved.txt", "Quorvel", RequestPrompts::Icon::Information,
         "Canceled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A job of its own: no earlier case's operations are listed.
        const Job job = ListedJob(c.title, ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "report.txt", "report");
        picker.pick = BackUp(job, BackupTypeFull);
        requestPrompts.saveTo = PathOf(c.saveTo);
        requestPrompts.messages.clear();
        // What a start at the box would find of the operation's end.
        std::vector<wxString> recordedEnds;
        // Set if the log index already lists this job's snapshot restore with the expected status
        // while the box is open.
        bool listed = false;
        // The hook runs while the message box is open, so what it reads is what a fresh start
        // would see at that moment.
        requestPrompts.whileMessageShown = [&] {
            wxArrayString markers;
            wxDir::GetAllFiles(OperationTrace::MarkersFolder(), &markers, "*.xml", wxDIR_FILES);
            for (const wxString& path : markers) {
                OperationTrace::Marker marker;
                EXPECT_TRUE(OperationTrace::ReadMarker(path, marker)) << path;
                recordedEnds.push_back(marker.endStatus);
            }
            // Reads the job's log folder as the recent-operations list would, with default cleanup
            // limits and the current time.
            RecentIndexCleaner index(BackupOperation::JobLogFolder(job));
            for (const PastOperationRow& row : index.Fill(LogCleanupLimits{}, wxDateTime::Now()))
                listed = listed || (row.execution == "Snapshot Restore" && row.status == c.ended);
        };

        engine->ShowSnapshots(job.GetSource() + c.file);
        ASSERT_TRUE(WaitForIdle());
        // The lambda captures `job`, `recordedEnds` and `listed` by reference; clearing it stops
        // it running after they go out of scope at the end of this iteration.
        requestPrompts.whileMessageShown = nullptr;

        ASSERT_EQ(requestPrompts.messages.size(), 1u);
        EXPECT_EQ(requestPrompts.messages[0].caption, c.caption);
        EXPECT_EQ(requestPrompts.messages[0].icon, c.icon);
        for (const wxString& ended : recordedEnds)
            EXPECT_EQ(ended, c.ended);
        // Either route suffices: a marker with the right end, or an index row with the right
        // status; neither means the box appeared before the end was recorded.
        EXPECT_TRUE(listed || !recordedEnds.empty()) << "the end was neither recorded nor listed";
    }
}

TEST_F(SnapshotRestoreTest, ABrokenChainFailsTheOperationWithoutASnapshot)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    const std::vector<wxString> chain = ChainOfThree(job);
    // Names follow the parents: chain[1] is the first incremental, chain[2] the second, whose
    // parent is chain[1].
    const wxString first = chain[1];
    const wxString second = chain[2];
    // Deleting the middle archive leaves chain[2] with a missing parent, so its snapshot cannot be
    // rebuilt.
    ASSERT_TRUE(wxRemoveFile(first));

    EXPECT_FALSE(Snapshot(job, "a.txt", second).has_value());
    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    // A broken chain fails before any box: it is reported only in the log and the notifications.
    EXPECT_TRUE(requestPrompts.messages.empty());
    // Only the start is checked; the notification may carry more text after this prefix.
    EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Docs\" Snapshot Restore Failed."))
        << Notifications().back();
    EXPECT_TRUE(LogHas(job, wxString::Format("Parent backup: \"%s\" missing. Snapshot Restore Failed.", first)));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
}

// On a new computer the backups of a chain may belong to another user: a
// snapshot that needs one that cannot be read fails naming that archive
// and the system's reason. Permissions do not stop root: the case runs as
// another user.
TEST_F(SnapshotRestoreTest, ABackupOfTheChainThatCannotBeReadIsNamedWithTheReason)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    // All three archives are read back in the cases below, each in turn made unreadable.
    const std::vector<wxString> chain = ChainOfThree(job);
    const wxString full = chain[0];
    const wxString first = chain[1];
    const wxString second = chain[2];
    const struct {
        const char* what;
        wxString unreadable;
        wxString chosen;
    } cases[] = {
        {"the chosen full backup", full, full},
        {"the chosen incremental backup", second, second},
        {"a parent of the chosen backup", first, second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 0 denies reading to every user but root, which the check of the system's reason
        // "Permission denied" depends on.
        ASSERT_EQ(::chmod(c.unreadable.fn_str(), 0), 0);
        EXPECT_FALSE(Snapshot(job, "a.txt", c.chosen).has_value());
        // The archive named is the unreadable one, which for the last case is the parent rather
        // than the archive chosen.
        EXPECT_TRUE(LogHas(job, "The backup \"" + c.unreadable + "\" cannot be read: Permission denied."));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        // Read access is restored before the next case so that only one archive is unreadable at a
        // time.
        ASSERT_EQ(::chmod(c.unreadable.fn_str(), 0600), 0);
    }
    // With every archive readable again, the newest snapshot still gives "three", so no case left
    // the chain or job unusable.
    EXPECT_EQ(Snapshot(job, "a.txt", second), "three");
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
        // Cancels from inside the dialog, while the worker is blocked waiting for its answer.
        engine->CancelJobOperation(job);
        // The worker leaves its wait without this answer.
        EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !engine->IsAnyWorkerAlive(); }));
    };

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    EXPECT_EQ(requestPrompts.saveDialogs.size(), 1u);
    // The path answered after the cancel must be ignored: nothing is written there.
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_TRUE(requestPrompts.messages.empty());
    EXPECT_TRUE(Notified("Docs: Snapshot Restore canceled.."));
}

TEST_F(SnapshotRestoreTest, AFileNamedInAnotherLetterCaseHasNoSnapshot)
{
    const Job job = ListedJob("Docs", ComparisonCrc32Checksum);
    WriteBytes(job.GetSource() + "report.txt", "report");
    picker.pick = BackUp(job, BackupTypeFull);
    // The archive holds "report.txt"; asking for "Report.txt" must find no entry, so lookup is
    // case-sensitive.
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
              wxString::Format("The snapshot could not be saved to \"%s\": No such file or directory.",
                               requestPrompts.saveTo));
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
    // Writes the altered backup list into the listed job that the engine reads.
    Manager::Instance()->GetJobManager()->ForEachListedJob([&](Job& each) {
        if (each == listed)
            each.GetBackups() = listed.GetBackups();
    });
    picker.pick = full;
    requestPrompts.saveTo = PathOf("saved.txt");

    engine->ShowSnapshots(job.GetSource() + "report.txt");
    ASSERT_TRUE(WaitForIdle());

    // The unknown kind fails before the save dialog is ever shown.
    EXPECT_TRUE(requestPrompts.saveDialogs.empty());
    EXPECT_FALSE(wxFileExists(requestPrompts.saveTo));
    EXPECT_FALSE(LogHas(job, "Performing post-backup actions."));
    EXPECT_TRUE(Notifications().back().StartsWith("Job: \"Docs\" Snapshot Restore Failed."));
}

// Plain test without the fixture: SaveTitle and SaveFilter depend only on the path given.
TEST(SnapshotRestoreTexts, TheSaveDialogNamesTheFileAndItsType)
{
    const struct {
        const char* file;
        const char* title;
        const char* filter;
    } cases[] = {
        {"/s/report.txt", "Select a location to save \"report.txt\" to: ", "TXT files (*.txt)|*.txt"},
        {"/s/archive.tar.gz", "Select a location to save \"archive.tar.gz\" to: ", "GZ files (*.gz)|*.gz"},
        // A name without an extension is offered with every file: a filter
        // of no extension would make the dialog add a dot to the name.
        {"/s/README", "Select a location to save \"README\" to: ", "All files (*)|*"},
        {"/s/sp ace", "Select a location to save \"sp ace\" to: ", "All files (*)|*"},
        {"/s/.bashrc", "Select a location to save \".bashrc\" to: ", "All files (*)|*"},
        {"/s/name.", "Select a location to save \"name.\" to: ", "All files (*)|*"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SnapshotRestore::SaveTitle(c.file), c.title);
        EXPECT_EQ(SnapshotRestore::SaveFilter(c.file), c.filter);
    }
}

}  // namespace

// A snapshot saves the file with the mode and time it had at the backup:
// taken from the full backup, from an added file's copy, or from the patch
// record of its last change.
TEST_F(SnapshotRestoreTest, ASnapshotCarriesTheModeAndTimeOfItsBackup)
{
    using quorvel::test::WriteStamped;
    const Job job = ListedJob("Stamps", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    // Two patch blocks plus 10 bytes; the byte changed below lies in the first block, so the
    // differential records a patch of part of the file.
    const std::string big = Pattern(2 * kPatchBlockSize + 10, 4);
    std::string changed = big;
    changed[5] ^= 0x11;
    struct State {
        const char* name;
        std::string content;
        unsigned mode;
        int64_t modified;
    };
    // One state of the changed files per backup: full, differential, incremental.
    const std::vector<std::pair<int, std::vector<State>>> rounds = {
        {BackupTypeFull, {{"tool", "v1", 04755, 1000000001}, {"big.bin", big, 0640, 1000000002}}},
        {BackupTypeDifferential, {{"big.bin", changed, 0600, 1100000001}, {"added.txt", "new", 0444, 1100000002}}},
        {BackupTypeIncremental, {{"tool", "v2, longer", 0700, 1200000001}, {"added.txt", "changed", 0640, 1200000002}}},
    };
    std::vector<wxString> archives;
    std::vector<std::map<wxString, State>> kept;
    std::map<wxString, State> now;
    for (const auto& round : rounds) {
        for (const State& state : round.second) {
            // WriteStamped sets content, mode and modification time together, giving every state
            // distinct values to check.
            WriteStamped(src + state.name, state.content, state.mode, state.modified);
            now[state.name] = state;
        }
        archives.push_back(BackUp(job, round.first));
        ASSERT_FALSE(archives.back().empty());
        kept.push_back(now);
    }
    for (size_t b = 0; b < archives.size(); ++b) {
        for (const auto& file : kept[b]) {
            SCOPED_TRACE(wxString::Format("backup %zu, %s", b, file.first).utf8_string());
            const std::optional<std::string> saved = Snapshot(job, file.first, archives[b]);
            ASSERT_TRUE(saved.has_value());
            EXPECT_TRUE(*saved == file.second.content);
            // lstat on the saved path reads the file itself; a symlink there would fail the mode
            // check.
            struct stat status {};
            ASSERT_EQ(::lstat(requestPrompts.saveTo.fn_str(), &status), 0);
            // The expected mode is masked with 0777 while the actual is masked with 07777, so
            // special bits must be absent: 04755 must come back as 0755.
            EXPECT_EQ(status.st_mode & 07777, file.second.mode & 0777);
            // Whole seconds only; every modification time used here is a whole number of seconds.
            EXPECT_EQ(status.st_mtim.tv_sec, file.second.modified);
        }
    }
}

// Entries that record no mode (written before, or by another tool) get the
// mode a new file gets and their DOS time on every route: full restore,
// chain restore (an added file), snapshot.
TEST_F(SnapshotRestoreTest, EntriesWithoutAModeGetOneDefaultAndTheirDosTimeOnEveryRoute)
{
    const Job job = ListedJob("Legacy", ComparisonCrc32Checksum);
    const quorvel::test::DosMoment first = quorvel::test::LocalDosMoment(2004, 5, 6, 7, 8, 10);
    const quorvel::test::DosMoment later = quorvel::test::LocalDosMoment(2005, 6, 7, 8, 9, 10);
    const uint32_t firstDos = first.dosDateTime;
    const uint32_t laterDos = later.dosDateTime;
    const int64_t firstTime = first.time;
    const int64_t laterTime = later.time;
    // umask can only be read by setting it, so it is set to 0 and restored at once on the next
    // line.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode a new file gets: with a mask of 022 this is 0666 & ~022 = 0644.
    const unsigned defaultMode = 0666 & ~mask;

    const auto manifest = [&](const char* type, const wxString& parent, const std::string& records) {
        return HandMadeManifest("Legacy", job, type, parent, records);
    };
    const wxString full = job.GetBackupFolder() + "_fLegacy_2020-01-01-10-00-00.zip";
    // Mode 0 passed to AddStamped is the entry that records no mode; only the DOS time, firstDos,
    // stamps it.
    WriteBytes(full, quorvel::test::ZipBuilder()
                         .AddStamped("old.txt", "old", 0, firstDos)
                         .AddStamped(".quorvelinfo", manifest("Full", "", "  <File name=\"old.txt\" checksum=\"" +
                                                                                 Crc32Text(("old")) + "\"/>\n"),
                                     0, firstDos)
                         .Bytes());
    const wxString differential = job.GetBackupFolder() + "_dLegacy_2020-01-02-10-00-00.zip";
    // The differential holds only the added file under .newfiles and a manifest listing both
    // files; old.txt must come from the full archive.
    WriteBytes(differential,
               quorvel::test::ZipBuilder()
                   .AddStamped(".newfiles/added.txt", "added", 0, laterDos)
                   .AddStamped(".quorvelinfo",
                               manifest("Differential", full,
                                        "  <FileForAddition source=\".newfiles/added.txt\" destination=\"added.txt\"/>\n"
                                        "  <File name=\"old.txt\" checksum=\"" + Crc32Text(("old")) + "\"/>\n"
                                        "  <File name=\"added.txt\" checksum=\"" + Crc32Text(("added")) +
                                            "\"/>\n"),
                               0, laterDos)
                   .Bytes());

    JobManager* jobs = Manager::Instance()->GetJobManager();
    // The hand-written archives were not made by BackUp, so they are added to the job's backup
    // list for the restores and snapshots to find.
    jobs->AddBackup(job, wxDateTime(time_t(1577872800)), full, "Full");
    jobs->AddBackup(job, wxDateTime(time_t(1577959200)), differential, "Differential");

    // Every route must yield the same default mode and the time decoded from the entry's DOS
    // stamp.
    const auto expectStamp = [&](const wxString& path, int64_t modified) {
        struct stat status {};
        ASSERT_EQ(::lstat(path.fn_str(), &status), 0) << path;
        EXPECT_EQ(status.st_mode & 07777, defaultMode) << path;
        EXPECT_EQ(status.st_mtim.tv_sec, modified) << path;
    };
    const wxString fullRestore = Restore(job, BackupTypeFull, full);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    expectStamp(fullRestore + "old.txt", firstTime);
    const wxString chainRestore = Restore(job, BackupTypeDifferential, differential);
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    // old.txt in the chain restore comes from the full archive and keeps its earlier time.
    expectStamp(chainRestore + "old.txt", firstTime);
    expectStamp(chainRestore + "added.txt", laterTime);
    ASSERT_TRUE(Snapshot(job, "added.txt", differential).has_value());
    expectStamp(requestPrompts.saveTo, laterTime);
    // A snapshot from the differential of a file only in the full archive still takes that file's
    // earlier stamp.
    ASSERT_TRUE(Snapshot(job, "old.txt", differential).has_value());
    expectStamp(requestPrompts.saveTo, firstTime);
}

// Of two entries of one name in an archive, a snapshot takes the later, as
// an extraction leaves it: of a file, and of the manifest (the writers write
// it last), whose records then say what became of the file.
TEST_F(SnapshotRestoreTest, OfTwoEntriesOfOneNameTheLaterCounts)
{
    const Job job = ListedJob("Twice", ComparisonCrc32Checksum);
    const auto manifest = [&](const char* type, const wxString& parent, const std::string& records) {
        return HandMadeManifest("Twice", job, type, parent, records);
    };
    // The checksum is of "later", so only the later a.txt entry agrees with the manifest.
    const std::string record = "  <File name=\"a.txt\" checksum=\"" + Crc32Text("later") + "\"/>\n";
    const wxString full = job.GetBackupFolder() + "_fTwice_2020-01-01-10-00-00.zip";
    // Two entries named a.txt; an extraction overwrites the first with the second.
    WriteBytes(full, quorvel::test::ZipBuilder()
                         .Add("a.txt", "earlier")
                         .Add("a.txt", "later")
                         .Add(".quorvelinfo", manifest("Full", "", record))
                         .Bytes());
    const wxString incremental = job.GetBackupFolder() + "_iTwice_2020-01-02-10-00-00.zip";
    // The first manifest deletes a.txt and the second keeps it; if the earlier manifest were read,
    // a.txt would be missing at this backup.
    WriteBytes(incremental,
               quorvel::test::ZipBuilder()
                   .Add(".quorvelinfo", manifest("Incremental", full, "  <FileForDeletion file=\"a.txt\"/>\n"))
                   .Add(".quorvelinfo", manifest("Incremental", full, record))
                   .Bytes());
    JobManager* jobs = Manager::Instance()->GetJobManager();
    jobs->AddBackup(job, wxDateTime(time_t(1577872800)), full, "Full");
    jobs->AddBackup(job, wxDateTime(time_t(1577959200)), incremental, "Incremental");

    // The same answer is expected from both archives: the incremental changes nothing about a.txt
    // once its later manifest is the one read.
    for (const wxString& archive : {full, incremental}) {
        SCOPED_TRACE(archive);
        EXPECT_EQ(Snapshot(job, "a.txt", archive), std::optional<std::string>("later"));
    }
}
