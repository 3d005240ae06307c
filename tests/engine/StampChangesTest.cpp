// Files whose permission bits or modification time changed while their
// bytes stayed the same are changes for a differential or incremental
// backup: every restore route (the whole chain, one file) gives them back
// with the mode and time they had at that backup, and the log says what
// changed. A backup of a source that did not change records nothing.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "engine/BackupEngine.h"
#include "engine/ChangeRecords.h"
#include "engine/ComparisonEngine.h"
#include "engine/ReferenceTree.h"
#include "support/StampedTree.h"
#include "support/ZipBuilder.h"
#include "RequestsFixture.h"

namespace {

using namespace quorvel::test::changes;
using quorvel::test::StampedFile;
using quorvel::test::StampedTree;
using quorvel::test::WriteStamped;

constexpr int64_t kStart = 1000000000;

// What a change detection logged about one file.
enum class Logged { Nothing, Modified, Permissions, Time, Both };

wxString LogLine(Logged logged, int type, const wxString& name)
{
    const wxString since = type == BackupTypeDifferential ? "since the last full backup" : "since the last backup";
    const char* what = logged == Logged::Modified      ? "modified"
                       : logged == Logged::Permissions ? "permissions changed"
                       : logged == Logged::Time        ? "modification time changed"
                                                       : "permissions and modification time changed";
    return wxString::Format("File %s %s: \"%s\"", what, since, name);
}

class StampChangesTest : public RequestsFixture {
protected:
    // The file as a snapshot of the archive saves it; nothing when nothing
    // was saved.
    std::optional<StampedFile> Snapshot(const Job& job, const wxString& relative, const wxString& archive)
    {
        const wxString path = SaveSnapshot(job, relative, archive);
        if (path.empty())
            return std::nullopt;
        StampedFile saved;
        struct stat status {};
        EXPECT_EQ(::lstat(path.fn_str(), &status), 0);
        saved.content = ReadBytes(path);
        saved.mode = status.st_mode & 07777;
        saved.modified = status.st_mtim.tv_sec;
        return saved;
    }

    static std::set<wxString> PatchedNames(const ChangeRecords& records)
    {
        std::set<wxString> names;
        for (const auto& patch : records.patches)
            names.insert(patch.first);
        return names;
    }

    // The patch information files that a detection against `reference`
    // writes for the job's source.
    size_t PatchesAgainst(std::unique_ptr<ReferenceTree> reference, Job& job)
    {
        EXPECT_TRUE(reference);
        if (!reference)
            return 0;
        const wxString work = PathOf(wxString::Format("work-%d/", ++works));
        wxFileName::Mkdir(work, 0700, wxPATH_MKDIR_FULL);
        ComparisonEngine detection(std::move(reference), job.GetSource(), BackupTypeDifferential, &job);
        detection.SetTempFolder(work);
        detection.GenerateBackupInfo();
        detection.DetectFileChanges();
        wxArrayString found;
        wxDir::GetAllFiles(work + ".patchdata", &found, "*.qvpinf", wxDIR_FILES | wxDIR_HIDDEN);
        return found.size();
    }

    int works = 0;
};

class StampChangesRoundTrip : public StampChangesTest, public ::testing::WithParamInterface<FileComparisonMode> {};

// A file's state after a round of changes; content nothing: as it was.
struct State {
    std::optional<std::string> content;
    unsigned mode;
    int64_t modified;
    Logged logged;
};

struct StampCase {
    const char* name;
    std::string content;
    unsigned mode;
    State differential;  // changed before the differential
    State incremental;   // then before an incremental chained on it
};

}  // namespace

// Chmod only, touch only, both, a content change with a new mode, no change
// at all, a mode put back as the full backup had it, a mode changed on a
// file the step before patched; each point of a chain full, differential,
// incremental restored whole and file by file.
TEST_P(StampChangesRoundTrip, ModesAndTimesOfEveryPointComeBackOnEveryRoute)
{
    Job job = ListedJob("StampChanges", GetParam());
    const wxString src = job.GetSource();
    const std::string big = Pattern(3 * 196608 + 17, 5);
    std::string bigChanged = big;
    bigChanged[196608 + 3] ^= 0x44;
    const int64_t day = 86400;
    const std::vector<StampCase> cases = {
        {"chmod.txt", "chmod only", 0644, {{}, 0600, kStart, Logged::Permissions},
         {{}, 0640, kStart, Logged::Permissions}},
        {"touched.txt", "touch only", 0644, {{}, 0644, kStart + day, Logged::Time},
         {{}, 0644, kStart + day + 1, Logged::Time}},
        {"both.sh", "chmod and touch", 0644, {{}, 0755, kStart + day, Logged::Both},
         {{}, 0700, kStart + 2 * day, Logged::Both}},
        {"content.txt", "content and mode", 0644, {"content, changed, mode", 0600, kStart + day, Logged::Modified},
         {"CONTENT, CHANGED, MODE", 0644, kStart + 2 * day, Logged::Modified}},
        {"still.txt", "never changes", 0644, {{}, 0644, kStart, Logged::Nothing},
         {{}, 0644, kStart, Logged::Nothing}},
        {"empty.txt", "", 0644, {{}, 0600, kStart, Logged::Permissions}, {{}, 0600, kStart, Logged::Nothing}},
        {"back.txt", "mode put back", 0644, {{}, 0600, kStart, Logged::Permissions},
         {{}, 0644, kStart, Logged::Permissions}},
        {"big.bin", big, 0640, {bigChanged, 0640, kStart + day, Logged::Modified},
         {{}, 0604, kStart + day, Logged::Permissions}},
    };
    for (const StampCase& c : cases)
        WriteStamped(src + c.name, c.content, c.mode, kStart);

    struct Point {
        int type;
        wxString archive;
        StampedTree expected;
    };
    std::vector<Point> chain;
    const auto backUp = [&](int type) {
        const wxString archive = BackUp(job, type);
        ASSERT_FALSE(archive.empty());
        chain.push_back({type, archive, quorvel::test::AsRestored(quorvel::test::StampedTreeOf(src))});
    };
    const auto change = [&](const StampCase& c, const State& state) {
        if (state.content) {
            WriteStamped(src + c.name, *state.content, state.mode, state.modified);
            return;
        }
        const wxString path = src + c.name;
        ASSERT_EQ(::chmod(path.fn_str(), state.mode), 0);
        const timespec times[2] = {{state.modified, 0}, {state.modified, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.fn_str(), times, 0), 0);
    };
    // The log of the backup just made names each change by its kind, and
    // the archive records a patch for each changed file only.
    const auto expectRecorded = [&](int type, State StampCase::*round) {
        SCOPED_TRACE(type);
        std::set<wxString> expectedPatches;
        for (const StampCase& c : cases) {
            const Logged logged = (c.*round).logged;
            if (logged != Logged::Nothing)
                expectedPatches.insert(c.name);
            for (const Logged kind : {Logged::Modified, Logged::Permissions, Logged::Time, Logged::Both}) {
                EXPECT_EQ(LogHas(job, LogLine(kind, type, c.name)), kind == logged) << LogLine(kind, type, c.name);
            }
        }
        const ChangeRecords records = RecordsOf(chain.back().archive);
        EXPECT_EQ(PatchedNames(records), expectedPatches);
        EXPECT_TRUE(records.fileAdditions.empty() && records.fileDeletions.empty());
    };
    backUp(BackupTypeFull);
    for (const StampCase& c : cases)
        change(c, c.differential);
    backUp(BackupTypeDifferential);
    expectRecorded(BackupTypeDifferential, &StampCase::differential);
    for (const StampCase& c : cases)
        change(c, c.incremental);
    backUp(BackupTypeIncremental);
    expectRecorded(BackupTypeIncremental, &StampCase::incremental);

    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE(wxString::Format("backup %zu", i).utf8_string());
        StampedTree restored = quorvel::test::StampedTreeOf(Restore(job, chain[i].type, chain[i].archive));
        EXPECT_EQ(restored.erase(".quorvelinfo"), 1u);
        quorvel::test::ExpectSameStampedTree(restored, chain[i].expected);
        EXPECT_NE(StatusOf(job), JobStatusFailed);
        for (const auto& file : chain[i].expected) {
            SCOPED_TRACE(file.first.utf8_string());
            const std::optional<StampedFile> saved = Snapshot(job, file.first, chain[i].archive);
            ASSERT_TRUE(saved.has_value());
            EXPECT_TRUE(saved->content == file.second.content);
            EXPECT_EQ(saved->mode, file.second.mode);
            EXPECT_EQ(saved->modified, file.second.modified);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ComparisonModes, StampChangesRoundTrip,
                         ::testing::Values(ComparisonByteByByte, ComparisonSha1Hash, ComparisonCrc32Checksum));

// A source that did not change since a full backup of the current writer
// gives a differential and an incremental without a change, and no patch
// against the full read in place or rebuilt on disk: set-id bits that
// restores leave out, times below the second, and times before 1970 and
// after 2038 are no changes.
TEST_F(StampChangesTest, AnUnchangedSourceRecordsNoChange)
{
    Job job = ListedJob("NoChange", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteStamped(src + "plain.txt", "plain", 0644, kStart);
    WriteStamped(src + "tool", "a tool", 0755, kStart + 1);
    WriteStamped(src + "setuid-tool", "set-id", 04755, kStart + 2);
    WriteStamped(src + "read-only.txt", "read only", 0400, kStart + 3);
    WriteStamped(src + "deep/folder/nested.txt", "nested", 0640, kStart + 5);
    WriteStamped(src + "empty.txt", "", 0600, kStart + 7);
    WriteStamped(src + "fraction.txt", "below the second", 0644, kStart);
    const timespec fraction[2] = {{kStart + 9, 999999999}, {kStart + 9, 999999999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, wxString(src + "fraction.txt").fn_str(), fraction, 0), 0);
    WriteStamped(src + "before-1970.txt", "old", 0644, -400 * 86400 + 1);
    WriteStamped(src + "after-2038.txt", "late", 0644, 2524608001);

    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    for (const int type : {BackupTypeDifferential, BackupTypeIncremental}) {
        SCOPED_TRACE(type);
        const wxString archive = BackUp(job, type);
        ASSERT_FALSE(archive.empty());
        const ChangeRecords records = RecordsOf(archive);
        EXPECT_TRUE(records.patches.empty() && records.fileAdditions.empty() && records.fileDeletions.empty() &&
                    records.folderAdditions.empty() && records.folderDeletions.empty())
            << records.patches.size() << " patched";
    }

    const wxString scratch = PathOf("scratch/");
    wxFileName::Mkdir(scratch, 0700, wxPATH_MKDIR_FULL);
    EXPECT_EQ(PatchesAgainst(ReferenceTree::OfChain({full}, scratch, 2, nullptr), job), 0u);
    const wxString restored = Restore(job, BackupTypeFull, full);
    EXPECT_EQ(PatchesAgainst(ReferenceTree::OfFolder(restored, job), job), 0u);

    // A change of mode alone is seen against either reference.
    ASSERT_EQ(::chmod(wxString(src + "plain.txt").fn_str(), 0600), 0);
    EXPECT_EQ(PatchesAgainst(ReferenceTree::OfChain({full}, scratch, 2, nullptr), job), 1u);
    EXPECT_EQ(PatchesAgainst(ReferenceTree::OfFolder(restored, job), job), 1u);
}

// Entries that record no mode, or their time only as a DOS date and time,
// are compared as far as they record: no mode is no change of mode, and a
// DOS time differs only beyond its two seconds; an extended time stamp is
// exact to the second.
TEST_F(StampChangesTest, WhatAnEntryDoesNotRecordIsNoChange)
{
    Job job = ListedJob("Recorded", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    const quorvel::test::DosMoment moment = quorvel::test::LocalDosMoment(2004, 5, 6, 7, 8, 10);
    struct Row {
        const char* name;
        uint32_t entryMode;  // 0: none recorded
        int64_t entryTime;   // an extended time stamp; -1 for none
        unsigned mode;       // the source's
        int64_t modified;
        bool changed;
    };
    const int64_t t = moment.time;
    const std::vector<Row> rows = {
        {"no-mode.txt", 0, -1, 0600, t + 1, false},
        {"dos-time.txt", S_IFREG | 0644, -1, 0644, t + 1, false},
        {"dos-time-later.txt", S_IFREG | 0644, -1, 0644, t + 2, true},
        {"dos-time-earlier.txt", S_IFREG | 0644, -1, 0644, t - 1, true},
        {"other-mode.txt", S_IFREG | 0644, -1, 0600, t, true},
        {"exact.txt", S_IFREG | 0644, t + 1, 0644, t + 1, false},
        {"exact-earlier.txt", S_IFREG | 0644, t + 1, 0644, t, true},
    };
    std::vector<BuiltFile> files;
    for (const Row& row : rows) {
        const std::string content = std::string("content of ") + row.name;
        files.push_back({row.name, content, row.entryMode, moment.dosDateTime, row.entryTime});
        WriteStamped(src + row.name, content, row.mode, row.modified);
    }
    ListBuiltFullBackup(job, files);

    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    std::set<wxString> expected;
    for (const Row& row : rows) {
        if (row.changed)
            expected.insert(row.name);
    }
    EXPECT_EQ(PatchedNames(RecordsOf(differential)), expected);

    const StampedTree restored = quorvel::test::StampedTreeOf(Restore(job, BackupTypeDifferential, differential));
    for (const Row& row : rows) {
        if (!row.changed)
            continue;
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(restored.count(row.name));
        EXPECT_EQ(restored.at(row.name).mode, row.mode);
        EXPECT_EQ(restored.at(row.name).modified, row.modified);
    }
}

// Files their owner may not read, which root backs up all the same: the
// change records keep a file readable by its owner, so a file added that
// way is recorded once and not again by every later backup, while a change
// of mode that a restore can give is recorded.
TEST_F(StampChangesTest, AFileItsOwnerMayNotReadIsRecordedOnlyWhereARestoreWouldChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root reads a file its owner may not read (the tests run as root in CI)";
    Job job = ListedJob("OwnerUnreadable", ComparisonCrc32Checksum);
    const wxString src = job.GetSource();
    WriteStamped(src + "kept.txt", "kept", 0000, kStart);
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    WriteStamped(src + "added.txt", "added", 0044, kStart);

    const auto incremental = [&] {
        const wxString archive = BackUp(job, BackupTypeIncremental);
        EXPECT_FALSE(archive.empty());
        return archive;
    };
    const ChangeRecords adding = RecordsOf(incremental());
    EXPECT_EQ(adding.fileAdditions.size(), 1u);
    EXPECT_TRUE(adding.patches.empty()) << adding.patches.size() << " patched";
    for (int round = 0; round < 2; ++round) {
        const ChangeRecords unchanged = RecordsOf(incremental());
        EXPECT_TRUE(unchanged.patches.empty() && unchanged.fileAdditions.empty())
            << "round " << round << ": " << unchanged.patches.size() << " patched";
    }

    ASSERT_EQ(::chmod(wxString(src + "kept.txt").fn_str(), 0400), 0);
    const wxString changed = incremental();
    EXPECT_EQ(PatchedNames(RecordsOf(changed)), std::set<wxString>{"kept.txt"});
    const StampedTree restored = quorvel::test::StampedTreeOf(Restore(job, BackupTypeIncremental, changed));
    ASSERT_TRUE(restored.count("kept.txt"));
    EXPECT_EQ(restored.at("kept.txt").mode, 0400u);
}
