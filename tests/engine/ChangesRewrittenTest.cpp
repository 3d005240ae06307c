// Files that change while a differential or incremental backup reads them:
// rewritten between the checksum pass and their copy or patch, or gone by
// then. The backup's restore rebuilds what the backup stored and verifies,
// whatever the file held when its checksum was first taken.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <wx/filefn.h>

#include "engine/PatchInfo.h"
#include "support/Durations.h"
#include "ChangesFixture.h"

namespace {

using namespace quorvel::test::changes;

const size_t kBlock = kPatchBlockSize;

class ChangesRewrittenTest : public ChangesFixture, public ::testing::WithParamInterface<FileComparisonMode> {
protected:
    // Runs `change` on each named file when the backup comes to check it,
    // after every checksum of the source was taken.
    void WhenChecked(const Job& job, std::map<wxString, std::function<void(const wxString&)>> changes)
    {
        LogWindowOf(job)->onTask = [this, changes, src = job.GetSource()](const wxString& task) mutable {
            for (auto it = changes.begin(); it != changes.end(); ++it) {
                if (task == "Checking for changes: \"" + it->first + "\".") {
                    it->second(src + it->first);
                    changes.erase(it);
                    return;
                }
            }
        };
    }
};

std::function<void(const wxString&)> Rewrite(const std::string& bytes)
{
    return [bytes](const wxString& path) { WriteBytes(path, bytes); };
}

}  // namespace

TEST_P(ChangesRewrittenTest, AFileRewrittenBeforeItsCopyOrPatchRestoresAsStored)
{
    Job job = ListedJob("Rewritten", GetParam());
    const wxString src = job.GetSource();
    const std::string big = Pattern(2 * kBlock + 5, 1);
    const Tree reference = {
        {"changed.bin", big},  {"grown.txt", "abc"}, {"shrunk.txt", "abcdef"},
        {"back.txt", "same"},  {"kept.txt", "kept"},
    };
    for (const auto& file : reference)
        WriteBytes(src + file.first, file.second);
    BackUp(job, BackupTypeFull);

    // What the checksum pass sees.
    std::string changed = big;
    changed[3] ^= 0x20;
    WriteBytes(src + "changed.bin", changed);
    WriteBytes(src + "grown.txt", "abcdef");
    WriteBytes(src + "shrunk.txt", "abc");
    WriteBytes(src + "back.txt", "diff");
    WriteBytes(src + "added.txt", "added first");
    // What the copy or patch reads.
    std::string rewritten = big;
    rewritten[kBlock + 3] ^= 0x20;
    WhenChecked(job, {{"changed.bin", Rewrite(rewritten)},
                      {"grown.txt", Rewrite("abcdefgh")},
                      {"shrunk.txt", Rewrite("ab")},
                      {"back.txt", Rewrite("same")},
                      {"added.txt", Rewrite("added, then rewritten")}});
    const wxString differential = BackUp(job, BackupTypeDifferential);
    LogWindowOf(job)->onTask = nullptr;
    ASSERT_FALSE(differential.empty());
    const Tree stored = TreeOf(src);

    // The next incremental is made on top of what was stored.
    WriteBytes(src + "kept.txt", "kept, changed");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());

    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, differential)), stored);
    EXPECT_TRUE(LogHas(job, "Restore from differential backup completed successfully."));
    ExpectSameTree(Restored(Restore(job, BackupTypeIncremental, incremental)), TreeOf(src));
    EXPECT_TRUE(LogHas(job, "Restore from incremental backup completed successfully."));
    EXPECT_NE(StatusOf(job), JobStatusFailed);
}

// A file that is gone when its copy or patch is made was not read: it is
// logged, counted and recorded as not backed up, it keeps its earlier
// version, and the backup and its restore still succeed.
TEST_P(ChangesRewrittenTest, AFileGoneBeforeItsCopyOrPatchKeepsItsEarlierVersion)
{
    Job job = ListedJob("Gone", GetParam());
    const wxString src = job.GetSource();
    WriteBytes(src + "modified.txt", "first version");
    WriteBytes(src + "kept.txt", "kept");
    BackUp(job, BackupTypeFull);

    WriteBytes(src + "modified.txt", "second version, longer");
    WriteBytes(src + "added.txt", "added");
    const auto remove = [](const wxString& path) { wxRemoveFile(path); };
    WhenChecked(job, {{"modified.txt", remove}, {"added.txt", remove}});
    const wxString archive = BackUp(job, BackupTypeIncremental);
    LogWindowOf(job)->onTask = nullptr;
    ASSERT_FALSE(archive.empty());
    EXPECT_TRUE(LogHas(job, "File could not be read: \"modified.txt\"."));
    EXPECT_TRUE(LogHas(job, "File could not be read: \"added.txt\"."));
    EXPECT_TRUE(LogHas(job, "Files that could not be read: 2."));
    // Not everything was stored: the backup completes with warnings.
    EXPECT_TRUE(LogHas(job, "Incremental backup completed with warnings: what could not be read is not in it."));
    EXPECT_TRUE(quorvel::test::WithTimeTakenMasked(Notifications().back())
                    .EndsWith("Completed with Warnings. Time taken: hh:mm:ss. Reason: Files that could not be read: 2."))
        << Notifications().back();

    const Tree restored = Restored(Restore(job, BackupTypeIncremental, archive));
    ExpectSameTree(restored, Tree{{"modified.txt", "first version"}, {"kept.txt", "kept"}});
    EXPECT_TRUE(LogHas(job, "Restore from incremental backup completed successfully."));
    EXPECT_NE(StatusOf(job), JobStatusFailed);
    for (const char* name : {"modified.txt", "added.txt"}) {
        EXPECT_TRUE(LogHas(job, wxString::Format("File \"%s\" was not backed up: it could not be read when the "
                                                 "backup was made.",
                                                 name)));
    }
}

INSTANTIATE_TEST_SUITE_P(ComparisonModes, ChangesRewrittenTest,
                         ::testing::Values(ComparisonByteByByte, ComparisonSha1Hash, ComparisonCrc32Checksum));
