// What backups of processes that ended part-way leave behind: every writer
// holds its temporary archive and its work folder locked, and the engine's
// first operation removes only the unlocked leftovers.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/WorkFolder.h"
#include "engine/BackupEngine.h"
#include "engine/LeftoverCleanup.h"
#include "engine/TempFolderScope.h"
#include "engine/WorkRoot.h"
#include "jobs/JobManager.h"
#include "support/CurrentFolderScope.h"
#include "support/DiskFlushes.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/FolderNames.h"

namespace {

// An open file or folder holding its exclusive lock, as a living writer
// of another process does.
class HeldLock {
public:
    explicit HeldLock(const wxString& path) : fd(::open(path.fn_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldLock() { ::close(fd); }

private:
    int fd;
};

// Whether another could take the lock of the file or folder now.
bool CanLock(const wxString& path)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

bool IsLink(const wxString& path)
{
    return wxFileName(path).Exists(wxFILE_EXISTS_SYMLINK | wxFILE_EXISTS_NO_FOLLOW);
}

class LeftoverCleanupTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine = Manager::Instance()->GetBackupEngine();
        job = MakeJob("Leftovers");
        quorvel::test::WriteBytes(job.GetSource() + "file.txt", "content");
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        backupFolder = BackupFolderOf(job);
        wxFileName::Mkdir(backupFolder, 0700, wxPATH_MKDIR_FULL);
    }

    // Writes a file at a full path.
    static wxString Put(const wxString& path, const std::string& bytes = "x")
    {
        quorvel::test::WriteBytes(path, bytes);
        return path;
    }

    void BackUp()
    {
        engine->CreateFullBackup(job);
        ASSERT_TRUE(WaitForEngineIdle());
    }

    BackupEngine* engine = nullptr;
    Job job;
    wxString backupFolder;
};

}  // namespace

TEST_F(LeftoverCleanupTest, TheFirstOperationRemovesOnlyUnlockedLeftovers)
{
    const wxString leftover = Put(backupFolder + "_fLeftovers_2017-01-09-08-05-03.zip.partial-abc123");
    const wxString writing = Put(backupFolder + "_fLeftovers_2017-01-09-08-05-04.zip.partial-def456");
    const wxString finished = Put(backupFolder + "_fLeftovers_2017-01-09-08-05-05.zip");
    const wxString otherPartial = Put(backupFolder + "notes.txt.partial-abc123");
    const wxString outsideFile = WriteFile("outside.txt", "not the program's");
    const wxString linkedPartial = backupFolder + "_fLeftovers_x.zip.partial-ghi789";
    ASSERT_EQ(::symlink(outsideFile.fn_str(), linkedPartial.fn_str()), 0);
    const wxString folderPartial = backupFolder + "_fLeftovers_y.zip.partial-jkl012";
    ASSERT_TRUE(wxFileName::Mkdir(folderPartial, 0700));

    const wxString root = AppTempFolder();
    ASSERT_TRUE(platform::MakeMarkedFolder(root)) << "made by an earlier run of the program";
    const wxString outsideFolder = PathOf("outside-folder/");
    WriteFile("outside-folder/keep.txt", "not the program's");
    const wxString abandoned = CreateWorkFolder(root);
    ASSERT_FALSE(abandoned.empty());
    Put(abandoned + "sub/part.bin");
    ASSERT_EQ(::symlink(outsideFolder.fn_str(), (abandoned + "link").fn_str()), 0);
    TempFolderScope living;
    const wxString inUse = living.GetPath();
    ASSERT_TRUE(inUse.StartsWith(root));
    const wxString otherFolder = root + "not-a-work-folder";
    ASSERT_TRUE(wxFileName::Mkdir(otherFolder, 0700));
    const wxString linkedFolder = root + "abcdefghijabcdefghij";
    ASSERT_EQ(::symlink(outsideFolder.fn_str(), linkedFolder.fn_str()), 0);

    {
        HeldLock otherProcess(writing);
        BackUp();
    }

    EXPECT_FALSE(wxFileExists(leftover));
    EXPECT_FALSE(wxDirExists(abandoned));
    for (const wxString& kept : {writing, finished, otherPartial, outsideFile, outsideFolder + "keep.txt"})
        EXPECT_TRUE(wxFileExists(kept)) << kept;
    for (const wxString& kept : {folderPartial, inUse, otherFolder})
        EXPECT_TRUE(wxDirExists(kept)) << kept;
    EXPECT_TRUE(IsLink(linkedPartial));
    EXPECT_TRUE(IsLink(linkedFolder));
    EXPECT_EQ(quorvel::test::ReadBytes(backupFolder + "_fLeftovers_2017-01-09-08-05-04.zip.partial-def456"), "x");

    // Once per process: later operations leave what they find.
    const wxString later = Put(backupFolder + "_fLeftovers_2017-01-09-08-05-06.zip.partial-mno345");
    BackUp();
    EXPECT_TRUE(wxFileExists(later));
}

// A temporary folder chosen in Settings may hold anything of the user's, and
// other users' folders: the program makes its work folders only in a folder
// of its own there, and the first operation removes only the work folders
// of this user's runs that ended part-way in that folder, and nothing else.
// Nothing directly in the chosen folder is removed for the shape of its
// name, not even a work folder an earlier version left there.
TEST_F(LeftoverCleanupTest, TheFirstOperationRemovesOnlyTheUsersWorkFoldersLeftInAChosenTemporaryFolder)
{
    const wxString chosen = PathOf("chosen temp/");
    ASSERT_TRUE(wxFileName::Mkdir(chosen, 0777));
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);
    const wxString own = OwnTempFolderIn(chosen);
    ASSERT_TRUE(platform::MakeMarkedFolder(own)) << "made by an earlier run of the program";
    const wxString outsideFolder = PathOf("outside-folder/");
    WriteFile("outside-folder/keep.txt", "not the program's");
    const bool asRoot = ::geteuid() == 0;

    enum class Kind { Abandoned, InUse, NotNamedAsWorkFolder, Link, OtherUsers, Users };
    const struct {
        // In the program's folder, else directly in the chosen folder.
        bool inOwnFolder;
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {true, nullptr, Kind::Abandoned, true},
        {true, nullptr, Kind::InUse, false},
        {true, "not-a-work-folder", Kind::NotNamedAsWorkFolder, false},
        {true, "abcdefghijABCDEFGHIJ", Kind::NotNamedAsWorkFolder, false},
        {true, "abcdefghijabcdefghij", Kind::Link, false},
        {true, "zyxwvutsrqzyxwvutsrq", Kind::OtherUsers, false},
        // The user's own folder with a name of 20 small letters, and one an
        // earlier version left: neither can be told for the program's.
        {false, "internationalization", Kind::Users, false},
        {false, "zyxwvutsrqponmlkjihg", Kind::Abandoned, false},
    };
    std::vector<std::unique_ptr<HeldLock>> living;
    std::vector<wxString> paths;
    for (const auto& c : cases) {
        // Only root can give a folder to another user.
        if (c.kind == Kind::OtherUsers && !asRoot) {
            paths.emplace_back();
            continue;
        }
        const wxString folder = c.inOwnFolder ? own : chosen;
        wxString path = c.name ? folder + c.name : CreateWorkFolder(folder);
        ASSERT_FALSE(path.empty());
        while (path.EndsWith("/"))
            path.RemoveLast();
        if (c.kind == Kind::Link) {
            ASSERT_EQ(::symlink(outsideFolder.fn_str(), path.fn_str()), 0);
        } else if (c.name) {
            ASSERT_TRUE(wxFileName::Mkdir(path, 0700));
        }
        if (c.kind == Kind::Users)
            Put(path + "/chapter1/draft.txt", "x");
        else if (c.kind != Kind::Link)
            Put(path + "/part.bin");
        if (c.kind == Kind::InUse)
            living.push_back(std::make_unique<HeldLock>(path));
        if (c.kind == Kind::OtherUsers) {
            ASSERT_EQ(::chown((path + "/part.bin").fn_str(), 65534, 65534), 0);
            ASSERT_EQ(::chown(path.fn_str(), 65534, 65534), 0);
        }
        paths.push_back(path);
    }

    BackUp();

    for (size_t i = 0; i < paths.size(); ++i) {
        if (paths[i].empty())
            continue;
        const bool there = wxFileName(paths[i]).Exists(wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
        EXPECT_EQ(there, !cases[i].removed) << paths[i];
        if (there && cases[i].kind != Kind::Link) {
            const wxString content = paths[i] + (cases[i].kind == Kind::Users ? "/chapter1/draft.txt" : "/part.bin");
            EXPECT_EQ(quorvel::test::ReadBytes(content), "x") << paths[i];
        }
    }
    EXPECT_TRUE(IsLink(paths[4]));
    EXPECT_TRUE(wxFileExists(outsideFolder + "keep.txt"));
}

// What stands where the program's folder in a chosen temporary folder is to
// be made: a folder of the user's that bears its name is not the program's.
enum class InPlace { Link, File, AnotherUsersFolder, UsersFolder };

class ProgramsFolderInTheWayTest : public LeftoverCleanupTest, public ::testing::WithParamInterface<InPlace> {};

// The program's folder cannot be made in the chosen folder: each operation
// fails naming it and the reason, and neither the program's start nor the
// first operation changes or removes anything through what stands there:
// not the work folders of this user's in a folder a link leads to, nor in a
// folder of another user's, nor what the user keeps in a folder of the
// program's folder's name.
TEST_P(ProgramsFolderInTheWayTest, EachOperationFailsNamingTheFolderAndNothingIsRemovedThroughIt)
{
    const wxString chosen = PathOf("chosen temp/");
    ASSERT_TRUE(wxFileName::Mkdir(chosen, 0777));
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);
    const wxString own = OwnTempFolderIn(chosen);
    const wxString place = own.BeforeLast('/');
    const wxString elsewhere = PathOf("elsewhere/");
    wxString abandoned = CreateWorkFolder(elsewhere);
    ASSERT_FALSE(abandoned.empty());
    Put(abandoned + "part.bin");
    wxString reason;
    switch (GetParam()) {
    case InPlace::Link:
        ASSERT_EQ(::symlink(elsewhere.fn_str(), place.fn_str()), 0);
        reason = place + " is a symbolic link";
        break;
    case InPlace::File:
        Put(place, "not a folder");
        reason = place + " is not a folder";
        break;
    case InPlace::AnotherUsersFolder:
        if (::geteuid() != 0)
            GTEST_SKIP() << "a folder of another user needs root to make (the tests run as root in CI)";
        ASSERT_EQ(::rename(elsewhere.BeforeLast('/').fn_str(), place.fn_str()), 0);
        ASSERT_EQ(::chown(place.fn_str(), 65534, 65534), 0);
        abandoned = own + abandoned.Mid(elsewhere.length());
        reason = place + " belongs to another user";
        break;
    case InPlace::UsersFolder:
        ASSERT_EQ(::rename(elsewhere.BeforeLast('/').fn_str(), place.fn_str()), 0);
        abandoned = own + abandoned.Mid(elsewhere.length());
        Put(own + "diary.txt", "dear diary");
        Put(own + "lkjhgfdsaqwertyuiopz/chapter.txt", "chapter one");
        for (const auto& [path, mode] : {std::pair<wxString, mode_t>{place, 0755}, {own + "diary.txt", 0644},
                                         {own + "lkjhgfdsaqwertyuiopz", 0755},
                                         {own + "lkjhgfdsaqwertyuiopz/chapter.txt", 0664},
                                         {abandoned.BeforeLast('/'), 0755}})
            ASSERT_EQ(::chmod(path.fn_str(), mode), 0) << path;
        reason = place + " is a folder that Quorvel did not make";
        break;
    }

    CheckWorkRootAtStart();
    for (int attempt = 0; attempt < 2; ++attempt) {
        BackUp();
        const std::list<wxString> lines = LogWindowOf(job)->GetLogLines();
        const wxString expected =
            "Full backup failed: could not create a work folder in \"" + own + "\": " + reason + ".";
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    EXPECT_EQ(quorvel::test::ReadBytes(abandoned + "part.bin"), "x") << abandoned;
    if (GetParam() == InPlace::File) {
        EXPECT_EQ(quorvel::test::ReadBytes(place), "not a folder");
    } else if (GetParam() == InPlace::Link) {
        EXPECT_TRUE(IsLink(place));
    } else if (GetParam() == InPlace::UsersFolder) {
        const struct {
            wxString path;
            mode_t mode;
            const char* content;
        } kept[] = {
            {place, 0755, nullptr},
            {own + "diary.txt", 0644, "dear diary"},
            {own + "lkjhgfdsaqwertyuiopz", 0755, nullptr},
            {own + "lkjhgfdsaqwertyuiopz/chapter.txt", 0664, "chapter one"},
            {abandoned.BeforeLast('/'), 0755, nullptr},
        };
        for (const auto& entry : kept) {
            struct stat info {};
            ASSERT_EQ(::lstat(entry.path.fn_str(), &info), 0) << entry.path;
            EXPECT_EQ(info.st_mode & 07777, entry.mode) << entry.path;
            if (entry.content)
                EXPECT_EQ(quorvel::test::ReadBytes(entry.path), entry.content) << entry.path;
        }
        EXPECT_EQ(quorvel::test::NamesIn(place.utf8_string()),
                  (std::set<std::string>{"diary.txt", "lkjhgfdsaqwertyuiopz",
                                         abandoned.BeforeLast('/').AfterLast('/').utf8_string()}));
    }
    wxArrayString archives;
    wxDir::GetAllFiles(backupFolder, &archives, "*.zip", wxDIR_FILES);
    EXPECT_TRUE(archives.empty());
}

INSTANTIATE_TEST_SUITE_P(WhatStandsInItsPlace, ProgramsFolderInTheWayTest,
                         ::testing::Values(InPlace::Link, InPlace::File, InPlace::AnotherUsersFolder,
                                           InPlace::UsersFolder),
                         [](const ::testing::TestParamInfo<InPlace>& info) {
                             switch (info.param) {
                             case InPlace::Link:
                                 return "Link";
                             case InPlace::File:
                                 return "File";
                             case InPlace::UsersFolder:
                                 return "UsersFolder";
                             default:
                                 return "AnotherUsersFolder";
                             }
                         });

// A backup with a temporary folder chosen in Settings makes its work folders
// in the program's folder there, private to the user, and nothing else in
// the chosen folder; once it has ended they are gone.
TEST_F(LeftoverCleanupTest, ABackupMakesItsWorkFoldersInTheProgramsFolderInTheChosenOne)
{
    const wxString chosen = PathOf("chosen temp/");
    ASSERT_TRUE(wxFileName::Mkdir(chosen, 0777));
    ASSERT_EQ(::chmod(chosen.fn_str(), 0777), 0);
    Put(chosen + "internationalization/chapter1/draft.txt", "the user's");
    Manager::Instance()->GetConfigManager()->SetString("TempFolder", chosen);
    const wxString own = OwnTempFolderIn(chosen);
    std::mutex mutex;
    std::set<wxString> seen;
    factory.onLine = [&](const wxString&) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const wxString& folder : {chosen, own}) {
            if (!wxDirExists(folder))
                continue;
            wxLogNull quiet;
            wxDir listing(folder);
            wxString name;
            for (bool found = listing.IsOpened() && listing.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found;
                 found = listing.GetNext(&name))
                seen.insert(folder + name);
        }
    };
    BackUp();
    quorvel::test::WriteBytes(job.GetSource() + "file.txt", "content, changed");
    engine->CreateDifferentialBackup(job);
    ASSERT_TRUE(WaitForEngineIdle());

    std::lock_guard<std::mutex> lock(mutex);
    std::set<wxString> workFolders;
    for (const wxString& path : seen) {
        if (path.StartsWith(own))
            workFolders.insert(path);
        else
            EXPECT_TRUE(path == chosen + "internationalization" || path + "/" == own) << path;
    }
    EXPECT_GE(workFolders.size(), 2u) << "each backup made its work folders in the program's folder";
    for (const wxString& path : workFolders)
        EXPECT_TRUE(IsWorkFolderName(path.AfterLast('/'))) << path;
    struct stat info {};
    ASSERT_EQ(::lstat(own.BeforeLast('/').fn_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(quorvel::test::HoldsNoWorkFolder(own)) << "the work folders are gone";
    EXPECT_EQ(quorvel::test::ReadBytes(chosen + "internationalization/chapter1/draft.txt"), "the user's");
    wxArrayString archives;
    wxDir::GetAllFiles(backupFolder, &archives, "*.zip", wxDIR_FILES);
    EXPECT_EQ(archives.size(), 2u);
}

TEST_F(LeftoverCleanupTest, AWriterHoldsItsPartialArchiveAndWorkFolderLocked)
{
    const wxString root = AppTempFolder();
    std::mutex mutex;
    std::vector<wxString> seen;
    std::vector<wxString> lockable;
    factory.onLine = [&](const wxString& line) {
        if (!line.StartsWith("Adding file to full backup") || !seen.empty())
            return;
        wxArrayString partial;
        wxDir::GetAllFiles(backupFolder, &partial, "*.partial-*", wxDIR_FILES);
        wxArrayString work;
        wxDir folder(root);
        wxString name;
        for (bool found = folder.GetFirst(&name, wxEmptyString, wxDIR_DIRS); found; found = folder.GetNext(&name))
            work.Add(root + name);
        std::lock_guard<std::mutex> lock(mutex);
        for (const wxString& path : partial)
            seen.push_back(path);
        for (const wxString& path : work)
            seen.push_back(path);
        for (const wxString& path : seen) {
            if (CanLock(path))
                lockable.push_back(path);
        }
    };
    BackUp();

    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(seen.size(), 2u) << "a partial archive and a work folder";
    EXPECT_TRUE(seen[0].Contains(".zip.partial-")) << seen[0];
    EXPECT_TRUE(seen[1].StartsWith(root)) << seen[1];
    EXPECT_TRUE(lockable.empty()) << lockable[0];
    EXPECT_FALSE(Notifications().empty());
}

// A power cut between the reservation of an archive's name and the archive's
// taking it leaves an empty file of that name: the first operation removes
// it like the temporary files, and nothing but such a file.
TEST_F(LeftoverCleanupTest, AnEmptyFileNamedAsAnArchiveIsRemovedAndNothingElse)
{
    enum class Kind { Empty, WithContent, LinkToEmpty, EmptyAndLocked, Folder };
    const struct {
        const char* name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"_fLeftovers_2017-01-09-08-05-03.zip", Kind::Empty, true},
        {"_dLeftovers_2017-01-09-08-05-04.zip", Kind::Empty, true},
        {"_iLeftovers_2017-01-09-08-05-05.zip", Kind::Empty, true},
        // A title of one character is the shortest; none is no archive's.
        {"_fL_2017-01-09-08-05-12.zip", Kind::Empty, true},
        {"_f_2017-01-09-08-05-13.zip", Kind::Empty, false},
        {"_fLeftovers_2017-01-09-08-05-06.zip", Kind::WithContent, false},
        {"_fLeftovers_2017-01-09-08-05-07.zip", Kind::LinkToEmpty, false},
        {"_fLeftovers_2017-01-09-08-05-08.zip", Kind::EmptyAndLocked, false},
        {"_fLeftovers_2017-01-09-08-05-09.zip", Kind::Folder, false},
        {"notes.zip", Kind::Empty, false},
        {"_fLeftovers_2017-01-09.zip", Kind::Empty, false},
        {"_xLeftovers_2017-01-09-08-05-10.zip", Kind::Empty, false},
        {"_fLeftovers_2017-01-09-08-05-11.zip.txt", Kind::Empty, false},
    };
    const wxString outside = WriteFile("outside-empty.zip", "");
    std::vector<std::unique_ptr<HeldLock>> writers;
    for (const auto& c : cases) {
        const wxString path = backupFolder + c.name;
        if (c.kind == Kind::Folder)
            ASSERT_TRUE(wxFileName::Mkdir(path, 0700));
        else if (c.kind == Kind::LinkToEmpty)
            ASSERT_EQ(::symlink(outside.fn_str(), path.fn_str()), 0);
        else
            Put(path, c.kind == Kind::WithContent ? "x" : "");
        if (c.kind == Kind::EmptyAndLocked)
            writers.push_back(std::make_unique<HeldLock>(path));
    }

    BackUp();

    for (const auto& c : cases) {
        const bool there = wxFileName(backupFolder + c.name).Exists(wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW);
        EXPECT_EQ(there, !c.removed) << c.name;
    }
    EXPECT_TRUE(wxFileExists(outside));
    EXPECT_EQ(quorvel::test::ReadBytes(backupFolder + "_fLeftovers_2017-01-09-08-05-06.zip"), "x");
}

// The empty file that reserves a new archive's name is held locked while it
// waits for the archive, so that no clean-up takes it for a leftover.
TEST_F(LeftoverCleanupTest, AWriterHoldsTheNameItReservedLocked)
{
    std::mutex mutex;
    std::vector<int64_t> sizes;
    std::vector<wxString> lockable;
    factory.onLine = [&](const wxString& line) {
        if (line != "Adding file to full backup: \".quorvelinfo\".")
            return;
        wxArrayString names;
        wxDir::GetAllFiles(backupFolder, &names, "*.zip", wxDIR_FILES);
        std::lock_guard<std::mutex> lock(mutex);
        for (const wxString& path : names) {
            sizes.push_back(quorvel::test::DiskFlushes::SizeOf(path));
            if (CanLock(path))
                lockable.push_back(path);
        }
    };
    BackUp();

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(sizes, std::vector<int64_t>{0}) << "the name reserved while the manifest is stored";
    EXPECT_TRUE(lockable.empty()) << lockable[0];
}

// A power cut keeps of a folder's names what its last flush to disk saw: a
// finished archive's name is flushed before the archive is catalogued, so
// that no catalogued backup and no empty reservation stays behind.
TEST_F(LeftoverCleanupTest, AFinishedArchiveHasItsNameOnDiskBeforeItIsCatalogued)
{
    quorvel::test::DiskFlushes flushes;
    std::set<wxString> archives;
    for (const BackupType type : {BackupTypeFull, BackupTypeDifferential}) {
        SCOPED_TRACE(BackupEngine::GetBackupTypeName(type).utf8_string());
        if (type == BackupTypeFull)
            engine->CreateFullBackup(job);
        else
            engine->CreateDifferentialBackup(job);
        ASSERT_TRUE(WaitForEngineIdle());
        wxArrayString names;
        wxDir::GetAllFiles(backupFolder, &names, "*.zip", wxDIR_FILES);
        ASSERT_EQ(names.size(), archives.size() + 1);
        archives.insert(names.begin(), names.end());

        const std::vector<quorvel::test::DiskFlushes::Flush> named = flushes.Of(backupFolder);
        ASSERT_FALSE(named.empty()) << "the backup folder was never flushed";
        EXPECT_EQ(named.back().entries, quorvel::test::DiskFlushes::EntriesOf(backupFolder));
        const std::vector<quorvel::test::DiskFlushes::Flush> catalogued = flushes.Of(job.GetBackupsListFolder());
        ASSERT_FALSE(catalogued.empty());
        EXPECT_LT(named.back().order, catalogued.back().order);
    }
}
