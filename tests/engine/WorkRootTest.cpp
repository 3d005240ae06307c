// Where backups and restores make their work folders: the default temporary
// folder when it is the user's own, else the program's folder in the user's
// cache folder, which is told once; a folder chosen in Settings as chosen.
// An operation whose work folder cannot be made names the folder and the
// reason in its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "ChangesFixture.h"
#include "core/ConfigManager.h"
#include "engine/TempFolderScope.h"
#include "support/CurrentFolderScope.h"
#include "support/Unprivileged.h"

namespace quorvel::test::changes {
namespace {

constexpr uid_t kNobody = 65534;

struct StatOf {
    explicit StatOf(const wxString& path) { found = ::lstat(path.fn_str(), &info) == 0; }
    bool found = false;
    struct stat info {};
};

wxString WithoutSeparator(wxString folder)
{
    while (folder.length() > 1 && folder.Last() == '/')
        folder.RemoveLast();
    return folder;
}

class WorkRootTest : public ChangesFixture {
protected:
    // $XDG_CACHE_HOME/quorvel/tmp/, where work folders go when the default
    // folder cannot be used.
    static wxString InCache() { return wxString::FromUTF8(std::getenv("XDG_CACHE_HOME")) + "/quorvel/tmp/"; }

    // How often the logger's notifications and the tray's balloons hold
    // the text.
    size_t TimesTold(const wxString& text) const
    {
        const std::vector<wxString> notifications = Notifications();
        const size_t noted = std::count(notifications.begin(), notifications.end(), text);
        const size_t balloons =
            std::count(tray.balloons.begin(), tray.balloons.end(), "Quorvel notification...|" + text);
        EXPECT_EQ(noted, balloons) << text;
        return noted;
    }

    // A listed job with a small source.
    Job SmallJob(const wxString& title)
    {
        const Job job = ListedJob(title, ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "alpha");
        WriteBytes(job.GetSource() + "sub/b.txt", "beta");
        return job;
    }
};

// What stands where the default temporary folder would be made.
enum class InPlace { AnotherUsersFolder, Link, File, OwnFolderOpenToOthers };

struct DefaultFolderCase {
    const char* name;
    InPlace inPlace;
};

class DefaultTemporaryFolderTest : public WorkRootTest, public ::testing::WithParamInterface<DefaultFolderCase> {};

}  // namespace

// Each case starts as a new program would: the notification is told once
// per run.
TEST_P(DefaultTemporaryFolderTest, BackupsAndRestoresWorkInTheUsersOwnFolderAndAPassedOverDefaultIsToldOnce)
{
    const wxString place = WithoutSeparator(AppTempFolder());
    const wxString elsewhere = PathOf("elsewhere");
    ASSERT_TRUE(wxMkdir(elsewhere));
    wxString reason;
    switch (GetParam().inPlace) {
    case InPlace::AnotherUsersFolder:
        if (::geteuid() != 0)
            GTEST_SKIP() << "a folder of another user needs root to make (the tests run as root in CI)";
        ASSERT_EQ(::mkdir(place.fn_str(), 0755), 0);
        ASSERT_EQ(::chown(place.fn_str(), kNobody, kNobody), 0);
        reason = place + " belongs to another user";
        break;
    case InPlace::Link:
        ASSERT_EQ(::symlink(elsewhere.fn_str(), place.fn_str()), 0);
        reason = place + " is a symbolic link";
        break;
    case InPlace::File:
        WriteBytes(place, "not a folder");
        reason = place + " is not a folder";
        break;
    case InPlace::OwnFolderOpenToOthers:
        ASSERT_EQ(::mkdir(place.fn_str(), 0755), 0);
        ASSERT_EQ(::chmod(place.fn_str(), 0755), 0);
        break;
    }
    const wxString expectedRoot = reason.empty() ? AppTempFolder() : InCache();

    const Job job = SmallJob("Docs");
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty()) << "the full backup succeeds";
    WriteBytes(job.GetSource() + "a.txt", "alpha, changed");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty()) << "the differential backup succeeds";
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, differential)), TreeOf(job.GetSource()));
    {
        TempFolderScope scope;
        EXPECT_TRUE(scope.GetPath().StartsWith(expectedRoot)) << "a work folder is made below " << expectedRoot;
    }

    EXPECT_EQ(StatOf(expectedRoot).info.st_mode & 07777, 0700u);
    EXPECT_TRUE(IsEmptyFolder(expectedRoot)) << "every work folder is gone";
    if (reason.empty()) {
        for (const wxString& notification : Notifications())
            EXPECT_FALSE(notification.Contains("work folders")) << "the default is used without a word: "
                                                                << notification;
    } else {
        EXPECT_EQ(TimesTold("Quorvel makes its work folders in " + InCache() +
                            " instead of the default temporary folder: " + reason + "."),
                  1u);
    }
    // What stood in the default's place is left as it was.
    const StatOf inPlace(place);
    switch (GetParam().inPlace) {
    case InPlace::AnotherUsersFolder:
        EXPECT_EQ(inPlace.info.st_uid, kNobody);
        EXPECT_EQ(inPlace.info.st_mode & 07777, 0755u);
        EXPECT_TRUE(IsEmptyFolder(place));
        break;
    case InPlace::Link:
        EXPECT_TRUE(S_ISLNK(inPlace.info.st_mode));
        break;
    case InPlace::File:
        EXPECT_EQ(ReadBytes(place), "not a folder");
        break;
    case InPlace::OwnFolderOpenToOthers:
        EXPECT_FALSE(StatOf(InCache()).found) << "the cache folder is not needed";
        break;
    }
    EXPECT_TRUE(IsEmptyFolder(elsewhere)) << "nothing is made through a link";
}

INSTANTIATE_TEST_SUITE_P(WhatStandsInItsPlace, DefaultTemporaryFolderTest,
                         ::testing::Values(DefaultFolderCase{"AnotherUsersFolder", InPlace::AnotherUsersFolder},
                                           DefaultFolderCase{"Link", InPlace::Link},
                                           DefaultFolderCase{"File", InPlace::File},
                                           DefaultFolderCase{"OwnFolderOpenToOthers",
                                                             InPlace::OwnFolderOpenToOthers}),
                         [](const ::testing::TestParamInfo<DefaultFolderCase>& info) { return info.param.name; });

// The system's temporary folder lies below a file: the file in the way is
// named, not the folder that was to be made there.
TEST_F(WorkRootTest, ADefaultTemporaryFolderBelowAFileNamesTheFileInTheWay)
{
    const wxString file = PathOf("a-file");
    WriteBytes(file, "not a folder");
    ::setenv("TMPDIR", (file + "/tmp").fn_str(), 1);
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", wxString());
    const Job job = SmallJob("Docs");
    EXPECT_FALSE(BackUp(job, BackupTypeFull).empty()) << "the work folders go into the cache folder";
    EXPECT_EQ(TimesTold("Quorvel makes its work folders in " + InCache() +
                        " instead of the default temporary folder: " + file + " is not a folder."),
              1u)
        << (Notifications().empty() ? wxString() : Notifications().back());
    EXPECT_EQ(ReadBytes(file), "not a folder");
}

// Neither the default nor the cache's folder can be used: each backup fails
// naming the folder and both reasons, and the user is told once.
TEST_F(WorkRootTest, WithoutAnyUsableFolderEachBackupFailsNamingItAndTheUserIsToldOnce)
{
    const wxString place = WithoutSeparator(AppTempFolder());
    ASSERT_TRUE(wxMkdir(PathOf("elsewhere")));
    ASSERT_EQ(::symlink(PathOf("elsewhere").fn_str(), place.fn_str()), 0);
    const wxString programCache = WithoutSeparator(InCache()).BeforeLast('/');
    WriteBytes(programCache, "not a folder");
    const wxString reasons = place + " is a symbolic link; " + programCache + " is not a folder";

    const Job job = SmallJob("Docs");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(BackUp(job, BackupTypeFull), "");
        EXPECT_TRUE(LogHas(job, "Full backup failed: could not create a work folder in \"" + InCache() +
                                    "\": " + reasons + "."));
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
    EXPECT_EQ(TimesTold("Quorvel cannot make its work folders: " + reasons + "."), 1u);
}

// The folder chosen in Settings is never swapped for another: an operation
// that cannot make its work folder there fails, and its log names the
// folder and the reason. Folder permissions do not stop root: the case runs
// as another user.
TEST_F(WorkRootTest, AnOperationWhoseWorkFolderCannotBeMadeNamesTheFolderAndTheReasonInItsLog)
{
    if (RanAsUnprivilegedUser())
        return;
    const wxString chosen = PathOf("chosen") + "/";
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);
    const Job job = SmallJob("Docs");
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    WriteBytes(job.GetSource() + "c.txt", "gamma");
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());
    WriteBytes(job.GetSource() + "d.txt", "delta");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());
    ASSERT_EQ(::chmod(chosen.fn_str(), 0500), 0);

    const wxString why =
        "could not create a work folder in \"" + chosen + "\": cannot create a folder in " + chosen + ": Permission denied.";
    const struct {
        const char* what;
        std::function<void()> run;
        wxString line;
    } cases[] = {
        {"full backup", [&] { EXPECT_EQ(BackUp(job, BackupTypeFull), ""); }, "Full backup failed: " + why},
        {"differential backup", [&] { EXPECT_EQ(BackUp(job, BackupTypeDifferential), ""); },
         "Differential backup failed: " + why},
        {"incremental backup", [&] { EXPECT_EQ(BackUp(job, BackupTypeIncremental), ""); },
         "Incremental backup failed: " + why},
        {"differential restore", [&] { Restore(job, BackupTypeDifferential, differential); },
         "Differential backup restore failed: " + why},
        {"incremental restore", [&] { Restore(job, BackupTypeIncremental, incremental); }, "Incremental backup restore failed: " + why},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        each.run();
        EXPECT_TRUE(LogHas(job, each.line)) << each.line;
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
    EXPECT_TRUE(IsEmptyFolder(chosen));
    EXPECT_FALSE(StatOf(AppTempFolder()).found) << "the default folder does not stand in for the chosen one";
    ::chmod(chosen.fn_str(), 0700);
}

}  // namespace quorvel::test::changes

namespace quorvel::test::changes {

// A folder chosen in Settings that is missing is made with its missing
// parents; when a folder above it refuses, the log names that folder and
// the system's reason, not only the folder that was to be made. The case
// runs as another user.
TEST_F(WorkRootTest, AChosenFolderThatCannotBeMadeNamesTheFolderThatRefusedIt)
{
    if (RanAsUnprivilegedUser())
        return;
    const wxString parent = PathOf("chosen");
    ASSERT_TRUE(wxMkdir(parent));
    ASSERT_EQ(::chmod(parent.fn_str(), 0500), 0);
    const struct {
        const char* what;
        wxString chosen;
    } cases[] = {
        {"its own folder", parent + "/tmp/"},
        {"a folder and its parent", parent + "/work/tmp/"},
    };
    const Job job = SmallJob("Docs");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Manager::Instance()->GetConfigManager()->SetString("TempFolder", each.chosen);
        EXPECT_EQ(BackUp(job, BackupTypeFull), "");
        const wxString line = "Full backup failed: could not create a work folder in \"" + each.chosen +
                              "\": cannot create a folder in " + parent + ": Permission denied.";
        EXPECT_TRUE(LogHas(job, line)) << line;
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
    }
    EXPECT_TRUE(IsEmptyFolder(parent));
    ::chmod(parent.fn_str(), 0700);
}

}  // namespace quorvel::test::changes
