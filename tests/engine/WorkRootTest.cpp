// Where backups and restores make their work folders: the default temporary
// folder when it is the user's own, else the program's folder in the user's
// cache folder, which is told once; the program's folder in a folder chosen
// in Settings while that can be used, else the default one, which is told
// once. An
// operation whose work folder cannot be made names the folder and the
// reason in its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "ChangesFixture.h"
#include "core/ConfigManager.h"
#include "engine/TempFolderScope.h"
#include "engine/WorkRoot.h"
#include "support/CurrentFolderScope.h"
#include "support/FolderNames.h"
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
// A folder of the user's of the default's name is not the program's, even
// one of the user's own: only the folder the program made, known by its mark.
enum class InPlace { AnotherUsersFolder, Link, File, UsersOwnFolder, ProgramsFolderOpenToOthers };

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
    case InPlace::UsersOwnFolder:
        ASSERT_EQ(::mkdir(place.fn_str(), 0755), 0);
        ASSERT_EQ(::chmod(place.fn_str(), 0755), 0);
        WriteBytes(place + "/diary.txt", "dear diary");
        WriteBytes(place + "/abcdefghijabcdefghij/chapter.txt", "chapter one");
        reason = place + " is a folder that Quorvel did not make";
        break;
    case InPlace::ProgramsFolderOpenToOthers:
        ASSERT_TRUE(platform::MakeMarkedFolder(place));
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
    EXPECT_TRUE(HoldsNoWorkFolder(expectedRoot)) << "every work folder is gone";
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
    case InPlace::UsersOwnFolder:
        EXPECT_EQ(inPlace.info.st_mode & 07777, 0755u);
        EXPECT_EQ(NamesIn(place.utf8_string()), (std::set<std::string>{"abcdefghijabcdefghij", "diary.txt"}));
        EXPECT_EQ(ReadBytes(place + "/diary.txt"), "dear diary");
        EXPECT_EQ(ReadBytes(place + "/abcdefghijabcdefghij/chapter.txt"), "chapter one");
        break;
    case InPlace::ProgramsFolderOpenToOthers:
        EXPECT_FALSE(StatOf(InCache()).found) << "the cache folder is not needed";
        break;
    }
    EXPECT_TRUE(IsEmptyFolder(elsewhere)) << "nothing is made through a link";
}

INSTANTIATE_TEST_SUITE_P(WhatStandsInItsPlace, DefaultTemporaryFolderTest,
                         ::testing::Values(DefaultFolderCase{"AnotherUsersFolder", InPlace::AnotherUsersFolder},
                                           DefaultFolderCase{"Link", InPlace::Link},
                                           DefaultFolderCase{"File", InPlace::File},
                                           DefaultFolderCase{"UsersOwnFolder", InPlace::UsersOwnFolder},
                                           DefaultFolderCase{"ProgramsFolderOpenToOthers",
                                                             InPlace::ProgramsFolderOpenToOthers}),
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

// A folder chosen in Settings that cannot be used (here: not writable)
// stops no operation: backups and restores of every kind make their work
// folders in the default folder, and the user is told once. Folder
// permissions do not stop root: the case runs as another user.
TEST_F(WorkRootTest, AChosenFolderThatCannotBeUsedStopsNoOperation)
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

    const struct {
        const char* what;
        std::function<void()> run;
        wxString line;
    } cases[] = {
        {"full backup", [&] { EXPECT_NE(BackUp(job, BackupTypeFull), ""); }, "Full backup completed successfully."},
        {"differential backup", [&] { EXPECT_NE(BackUp(job, BackupTypeDifferential), ""); },
         "Differential backup completed successfully."},
        {"incremental backup", [&] { EXPECT_NE(BackUp(job, BackupTypeIncremental), ""); },
         "Incremental backup completed successfully."},
        {"differential restore", [&] { Restore(job, BackupTypeDifferential, differential); },
         "Restore from differential backup completed successfully."},
        {"incremental restore", [&] { Restore(job, BackupTypeIncremental, incremental); },
         "Restore from incremental backup completed successfully."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        each.run();
        EXPECT_TRUE(LogHas(job, each.line)) << each.line;
        EXPECT_NE(StatusOf(job), JobStatusFailed);
    }
    EXPECT_EQ(TimesTold("Quorvel cannot use the temporary folder chosen in Settings, " + chosen +
                        ": it cannot be written: Permission denied. It makes its work folders in the default "
                        "temporary folder until another one is chosen."),
              1u);
    const wxString own = OwnTempFolderIn(chosen);
    EXPECT_EQ(NamesIn(chosen.utf8_string()), std::set<std::string>{own.BeforeLast('/').AfterLast('/').utf8_string()})
        << "the program's folder there took the first backups' work folders";
    EXPECT_TRUE(HoldsNoWorkFolder(own)) << "and they are gone";
    EXPECT_TRUE(HoldsNoWorkFolder(AppTempFolder())) << "the default folder took the work folders, and they are gone";
    ::chmod(chosen.fn_str(), 0700);
}

// Another user has prepared, in a folder open to all that keeps each
// user's entries (sticky, as /tmp), a folder of the name the program gives
// its own, open for this user to write, with a folder in it named as a work
// folder. The program neither works nor removes anything there, from its
// start on: each backup fails naming it. Folder permissions do not stop
// root: the case runs as another user.
TEST_F(WorkRootTest, AFolderOfItsNameThatAnotherUserPreparedInASharedFolderIsNeitherUsedNorEmptied)
{
    const OthersFolders theirs({{"shared", 01777},
                                {"shared/QuorvelTemp-65534", 0777},
                                {"shared/QuorvelTemp-65534/lkjhgfdsaqwertyuiopz", 0777}});
    if (RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";
    const wxString chosen = theirRoot + "/shared/";
    const wxString own = OwnTempFolderIn(chosen);
    ASSERT_EQ(own, chosen + "QuorvelTemp-65534/") << "run as the user nobody";
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);
    CheckWorkRootAtStart();

    const Job job = SmallJob("Docs");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(BackUp(job, BackupTypeFull), "");
        EXPECT_TRUE(LogHas(job, "Full backup failed: could not create a work folder in \"" + own + "\": " +
                                    WithoutSeparator(own) + " belongs to another user."));
    }
    EXPECT_EQ(NamesIn(own.utf8_string()), std::set<std::string>{"lkjhgfdsaqwertyuiopz"});
    EXPECT_TRUE(IsEmptyFolder(own + "lkjhgfdsaqwertyuiopz"));
    EXPECT_EQ(StatOf(own).info.st_mode & 07777, 0777u);
    EXPECT_EQ(NamesIn(chosen.utf8_string()), std::set<std::string>{"QuorvelTemp-65534"});
}

// A temporary folder chosen inside the job's source: every backup kind
// leaves out the program's own folder there, with the work folders that
// the backup itself makes in it, and logs it, so that no restore makes them
// again; the user's files beside it, and a folder of the user's of the same
// name elsewhere in the source, are backed up and restored.
TEST_F(WorkRootTest, TheProgramsFolderOfWorkFoldersInsideTheSourceIsLeftOutOfEveryBackup)
{
    const Job job = SmallJob("Docs");
    const wxString chosen = job.GetSource() + "tmpwork/";
    WriteBytes(chosen + "notes.txt", "the user's");
    const wxString ownName = WithoutSeparator(OwnTempFolderIn(chosen)).AfterLast('/');
    const wxString usersNamesake = "docs/" + ownName + "/";
    WriteBytes(job.GetSource() + usersNamesake + "diary.txt", "dear diary");
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);

    const wxString leftOut = "Left out of the backup: \"tmpwork/" + ownName + "/\" (Quorvel's folder of work folders).";
    const struct {
        const char* what;
        int type;
        const char* changed;
    } kinds[] = {
        {"full", BackupTypeFull, nullptr},
        {"incremental", BackupTypeIncremental, "sub/b.txt"},
        {"differential", BackupTypeDifferential, "a.txt"},
    };
    wxString full;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        if (kind.changed)
            WriteBytes(job.GetSource() + kind.changed, std::string("changed for the ") + kind.what + " backup");
        const wxString archive = BackUp(job, kind.type);
        ASSERT_FALSE(archive.empty());
        if (kind.type == BackupTypeFull)
            full = archive;
        bool namesakeKept = false;
        for (const wxString& entry : EntriesOf(archive)) {
            EXPECT_FALSE(entry.Contains("tmpwork/" + ownName)) << entry;
            namesakeKept = namesakeKept || entry.Contains(usersNamesake + "diary.txt");
        }
        EXPECT_EQ(namesakeKept, kind.type == BackupTypeFull) << "the user's folder of the name is backed up";
        EXPECT_TRUE(LogHas(job, leftOut)) << leftOut;
    }

    const Tree restored = Restored(Restore(job, BackupTypeFull, full));
    EXPECT_EQ(restored.count("tmpwork/notes.txt"), 1u);
    EXPECT_EQ(restored.count(usersNamesake + "diary.txt"), 1u);
    for (const auto& [path, bytes] : restored)
        EXPECT_FALSE(path.StartsWith("tmpwork/" + ownName)) << path;
}

}  // namespace quorvel::test::changes

