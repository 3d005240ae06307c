// The temporary and logs folders of the settings on a machine where the
// settings came with a home from another user: folders left at their
// defaults follow the user who runs the program; a chosen folder that
// cannot be used gives way to the default, which the user is told once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "ChangesFixture.h"
#include "core/ChosenFolders.h"
#include "core/ConfigManager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/RecentIndexCleaner.h"
#include "core/ui/SettingsModel.h"
#include "engine/OperationTrace.h"
#include "engine/TempFolderScope.h"
#include "engine/WorkRoot.h"
#include "support/CurrentFolderScope.h"
#include "support/Unprivileged.h"
#include "support/UnusableFolders.h"

namespace quorvel::test::changes {
namespace {

// A settings file as the program writes it, with the two folders.
std::string SettingsFileWith(const wxString& tempFolder, const wxString& logsFolder)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><General><Strings><TempFolder TempFolder=\"" +
           tempFolder.utf8_string() + "\"/><LogsFolder LogsFolder=\"" + logsFolder.utf8_string() +
           "\"/></Strings></General></Settings>\n";
}

class FolderSettingsTest : public ChangesFixture {
protected:
    ConfigManager& Settings() const { return *Manager::Instance()->GetConfigManager(); }

    Job SmallJob(const wxString& title)
    {
        const Job job = ListedJob(title, ComparisonCrc32Checksum);
        WriteBytes(job.GetSource() + "a.txt", "alpha");
        return job;
    }

    // The log files listed among the job's past operations.
    static std::vector<wxString> PastOperationLogs(const Job& job)
    {
        RecentIndexCleaner index(RecentIndexCleaner::JobLogFolder(job.GetTitle()));
        std::vector<wxString> logs;
        for (const PastOperationRow& row : index.Fill(LogCleanupLimits{}, wxDateTime::Now()))
            logs.push_back(row.file);
        return logs;
    }

    static wxString WorkFolderNow()
    {
        TempFolderScope scope;
        return scope.GetPath();
    }

    void ExpectNoNotificationHolds(const wxString& part) const
    {
        for (const wxString& notification : Notifications())
            EXPECT_FALSE(notification.Contains(part)) << notification;
    }
};

}  // namespace

// The home was restored for a user with another home folder and user id:
// its settings name that user's private temporary folder and the logs
// folder in that user's home. Neither is used, and neither is told: they
// are the defaults, which follow this user.
TEST_F(FolderSettingsTest, AnotherUsersDefaultFoldersListEveryBackupAndKeepEveryLog)
{
    const OthersFolders theirs({{"QuorvelTemp-4242", 0700},
                                {"oldhome", 0755},
                                {"oldhome/.local", 0755},
                                {"oldhome/.local/share", 0755},
                                {"oldhome/.local/share/Quorvel", 0700},
                                {"oldhome/.local/share/Quorvel/Logs", 0700}});
    if (RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";

    // Made before the move; the catalogue that came along does not list
    // the last backup.
    const Job job = SmallJob("Home");
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    const wxString catalogue = job.GetBackupsListFolder() + "Backups.qvpb";
    const std::string listingTheFull = ReadBytes(catalogue);
    WriteBytes(job.GetSource() + "b.txt", "beta");
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());
    WriteBytes(catalogue, listingTheFull);

    WriteBytes(SettingsFileParser::SettingsFilePath(),
               SettingsFileWith(theirRoot + "/QuorvelTemp-4242/", theirRoot + "/oldhome/.local/share/Quorvel/Logs/"));
    SettingsFileParser::LoadSettings();
    CheckWorkRootAtStart();
    CheckLogsFolderAtStart();

    BackupEngine::LoadBackupCatalogue();
    ASSERT_TRUE(WaitForIdle());
    std::vector<wxString> listed;
    const Job loaded = Manager::Instance()->GetJobManager()->FindJob(job);
    for (const auto& entry : loaded.GetBackups())
        listed.push_back(entry.second.first);
    EXPECT_EQ(listed, (std::vector<wxString>{full, incremental}));
    EXPECT_TRUE(WorkFolderNow().StartsWith(AppTempFolder()));

    WriteBytes(job.GetSource() + "c.txt", "gamma");
    ASSERT_FALSE(BackUp(job, BackupTypeDifferential).empty());
    EXPECT_EQ(RecentIndexCleaner::JobLogFolder(job.GetTitle()), LogsFolder() + "Home/");
    const std::vector<wxString> logs = PastOperationLogs(job);
    EXPECT_EQ(logs.size(), 3u);
    for (const wxString& log : logs)
        EXPECT_TRUE(log.StartsWith(LogsFolder() + "Home/")) << log;
    ExpectNoNotificationHolds("could not be listed among the past operations");
    ExpectNoNotificationHolds("chosen in Settings");
    ExpectNoNotificationHolds("work folders");
}

// Folders typed in Settings that are named as the program names its
// defaults, on another disk: Save makes them, and they are used as chosen,
// by the operations and by the next Settings, never taken for the default.
TEST_F(FolderSettingsTest, FoldersChosenWithTheNamesOfDefaultsAreUsedAsChosen)
{
    const wxString temp = PathOf("disk/QuorvelTemp-2024/");
    const wxString logs = PathOf("disk/home/.local/share/Quorvel/Logs/");
    SettingsValues values = SettingsModel::Load(Settings());
    const SettingsValues loaded = values;
    values.tempFolder = temp;
    values.logsFolder = logs;
    const auto problem = SettingsModel::Check(values, loaded, "Temporary Files", "Logs");
    ASSERT_FALSE(problem) << problem->message;
    SettingsEffects effects;
    effects.setAutostart = effects.setFileManagerIntegration = [](bool, wxString&) { return true; };
    SettingsModel::Store(values, Settings(), effects);
    CheckWorkRootAtStart();
    CheckLogsFolderAtStart();

    const Job job = SmallJob("Docs");
    ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
    EXPECT_TRUE(WorkFolderNow().StartsWith(temp));
    EXPECT_EQ(RecentIndexCleaner::JobLogFolder(job.GetTitle()), logs + "Docs/");
    const std::vector<wxString> pastLogs = PastOperationLogs(job);
    ASSERT_EQ(pastLogs.size(), 1u);
    EXPECT_TRUE(pastLogs[0].StartsWith(logs + "Docs/")) << pastLogs[0];
    const SettingsValues shown = SettingsModel::Load(Settings());
    EXPECT_EQ(shown.tempFolder, temp);
    EXPECT_EQ(shown.logsFolder, logs);
    ExpectNoNotificationHolds("chosen in Settings");
}

// Each chosen folder that cannot be used, for each of the two settings: the
// operations go on in the default folder, the user is told once (from the
// start on) which folder and why, and the setting stays as chosen, so that
// the folder is used again once it can be.
TEST_F(FolderSettingsTest, AChosenFolderThatCannotBeUsedGivesWayToTheDefaultAndIsToldOnce)
{
    const OthersFolders theirs({{"private", 0700}});
    if (RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";
    const std::vector<UnusableFolder> cases = MakeUnusableFolders(Root(), theirRoot, true);
    const wxString locked = PathOf("locked");
    const wxString readOnly = PathOf("read-only");
    const wxString file = PathOf("a-file");
    const struct {
        const char* key;
        wxString told;  // what follows the reason
        std::function<wxString(const SettingsValues&)> shown;
        std::function<bool(const Job&)> usedTheDefault;
    } settings[] = {
        {"TempFolder", "It makes its work folders in the default temporary folder until another one is chosen.",
         [](const SettingsValues& values) { return values.tempFolder; },
         [](const Job&) { return WorkFolderNow().StartsWith(AppTempFolder()); }},
        {"LogsFolder", "It keeps the logs of its operations in " + LogsFolder() + " until another one is chosen.",
         [](const SettingsValues& values) { return values.logsFolder; },
         [](const Job& job) {
             const std::vector<wxString> logs = PastOperationLogs(job);
             return logs.size() == 2 && logs[0].StartsWith(LogsFolder()) && logs[1].StartsWith(LogsFolder());
         }},
    };
    int n = 0;
    for (const auto& setting : settings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(setting.key) + ", " + c.what);
            Settings().LoadDefaults();
            Settings().SetString(setting.key, c.chosen);
            const wxString told = wxString::Format("Quorvel cannot use the %s chosen in Settings, %s: %s. %s",
                                                   setting.key == std::string("TempFolder") ? "temporary folder"
                                                                                            : "logs folder",
                                                   c.chosen, c.why, setting.told);
            CheckWorkRootAtStart();
            CheckLogsFolderAtStart();
            DrainEventLoop();
            EXPECT_EQ(TimesTold(told), 1u) << "told from the start on";

            const Job job = SmallJob(wxString::Format("Docs %d", ++n));
            EXPECT_FALSE(BackUp(job, BackupTypeFull).empty());
            WriteBytes(job.GetSource() + "b.txt", "beta");
            EXPECT_FALSE(BackUp(job, BackupTypeIncremental).empty());
            EXPECT_TRUE(setting.usedTheDefault(job));
            EXPECT_EQ(TimesTold(told), 1u);
            wxString stored;
            EXPECT_TRUE(Settings().GetString(setting.key, stored) && stored == c.chosen) << stored;
            EXPECT_EQ(setting.shown(SettingsModel::Load(Settings())), c.chosen);
        }
    }
    EXPECT_TRUE(IsEmptyFolder(locked));
    EXPECT_TRUE(IsEmptyFolder(readOnly));
    EXPECT_EQ(ReadBytes(file), "not a folder");

    // Once it can be used, it is.
    ASSERT_EQ(::chmod(readOnly.fn_str(), 0700), 0);
    Settings().SetString("TempFolder", readOnly + "/");
    Settings().SetString("LogsFolder", readOnly + "/");
    EXPECT_TRUE(WorkFolderNow().StartsWith(readOnly + "/"));
    EXPECT_EQ(RecentIndexCleaner::JobLogFolder("Docs"), readOnly + "/Docs/");
    ::chmod(locked.fn_str(), 0700);
}

// A logs folder chosen on a disk that others share: the logs of the
// operations, and their job's folder, are the user's alone, as the
// program's other files are, whatever the mask of new files' modes; the
// operation's log, and one written anew when that could not be kept.
TEST_F(FolderSettingsTest, LogsInAChosenLogsFolderAreTheUsersAlone)
{
    const wxString chosen = PathOf("shared logs");
    ASSERT_TRUE(wxMkdir(chosen, 0777));
    ASSERT_EQ(::chmod(chosen.fn_str(), 0777), 0);
    Settings().SetString("LogsFolder", chosen + "/");
    const mode_t mask = ::umask(022);
    const Job job = SmallJob("Shared");
    const wxString full = BackUp(job, BackupTypeFull);
    LogLines lines;
    lines.Add("Written anew.");
    const wxString anew = OperationTrace::WriteNewLog(RecentIndexCleaner::JobLogFolder("Another"), lines);
    ::umask(mask);
    ASSERT_FALSE(full.empty());

    const auto modeOf = [](const wxString& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.fn_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    const wxString folder = RecentIndexCleaner::JobLogFolder(job.GetTitle());
    EXPECT_EQ(folder, chosen + "/Shared/");
    EXPECT_EQ(modeOf(folder), 0700u);
    const std::vector<wxString> logs = PastOperationLogs(job);
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(modeOf(logs[0]), 0600u);
    EXPECT_TRUE(anew.StartsWith(chosen + "/Another/")) << anew;
    EXPECT_EQ(modeOf(chosen + "/Another"), 0700u);
    EXPECT_EQ(modeOf(anew), 0600u);
    EXPECT_EQ(ReadBytes(anew), "Written anew.\r\n");
}

// A job's log folder and logs that an earlier version made open to others
// (0755 and 0644), in the default logs folder or one chosen: the logs that
// the job's index lists, and the index, which the operation writes anew,
// become the user's alone. The folder keeps its mode, as it cannot be told
// from a folder of the user's of the job's name, and so does everything the
// index does not list: a file the user keeps there, what a link there leads
// to, the chosen folder and a folder of the user's beside the job's.
TEST_F(FolderSettingsTest, OnlyTheLogsTheIndexListsOfALogFolderAnEarlierVersionLeftOpenBecomeTheUsersAlone)
{
    const wxString outside = PathOf("outside.txt");
    WriteBytes(outside, "the user's");
    for (const bool chosenFolder : {false, true}) {
        SCOPED_TRACE(chosenFolder ? "a chosen logs folder" : "the default logs folder");
        const wxString chosen = PathOf("shared logs/");
        if (chosenFolder) {
            ASSERT_TRUE(wxMkdir(chosen, 0777));
            ASSERT_EQ(::chmod(chosen.fn_str(), 0777), 0);
            Settings().SetString("LogsFolder", chosen);
        }
        const Job job = SmallJob(chosenFolder ? "Chosen" : "Default");
        const wxString folder = RecentIndexCleaner::JobLogFolder(job.GetTitle());
        const struct {
            const char* name;
            bool listed;
            mode_t before;
            mode_t after;
        } files[] = {
            {"2016-05-14-13-45-10.txt", true, 0644, 0600},
            {"2016-05-15-13-45-10.txt", true, 0604, 0600},
            {"2016-05-16-13-45-10.txt", false, 0644, 0644},
            {"notes.md", false, 0644, 0644},
        };
        std::string index = "<RecentLogs><Logs>";
        for (const auto& file : files) {
            WriteBytes(folder + file.name, "old");
            ASSERT_EQ(::chmod((folder + file.name).fn_str(), file.before), 0);
            if (file.listed)
                index += "<Log Began=\"2016-05-14-13:45:10\" Execution=\"Full Backup Creation\" "
                         "Duration=\"00:00:01\" Status=\"Completed Successfully\" File=\"" +
                         (folder + file.name).utf8_string() + "\"/>";
        }
        index += "</Logs></RecentLogs>\n";
        WriteBytes(folder + "recent.qvr", index);
        ASSERT_EQ(::chmod((folder + "recent.qvr").fn_str(), 0644), 0);
        ASSERT_EQ(::symlink(outside.fn_str(), (folder + "linked.txt").fn_str()), 0);
        ASSERT_EQ(::chmod(outside.fn_str(), 0644), 0);
        WriteBytes(folder + "older.txt/kept.txt", "old");
        ASSERT_EQ(::chmod((folder + "older.txt").fn_str(), 0755), 0);
        ASSERT_EQ(::chmod(folder.fn_str(), 0755), 0);
        const wxString users = chosenFolder ? chosen + "Photos/" : PathOf("Photos/");
        WriteBytes(users + "a.txt", "the user's");
        ASSERT_EQ(::chmod((users + "a.txt").fn_str(), 0644), 0);
        ASSERT_EQ(::chmod(users.fn_str(), 0755), 0);

        ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
        const std::vector<wxString> logs = PastOperationLogs(job);

        const auto modeOf = [](const wxString& path) {
            struct stat info {};
            EXPECT_EQ(::lstat(path.fn_str(), &info), 0) << path;
            return info.st_mode & 07777;
        };
        EXPECT_EQ(modeOf(folder), 0755u);
        for (const auto& file : files) {
            EXPECT_EQ(modeOf(folder + file.name), file.after) << file.name;
            EXPECT_EQ(ReadBytes(folder + file.name), "old") << file.name;
        }
        EXPECT_EQ(modeOf(folder + "recent.qvr"), 0600u);
        EXPECT_EQ(modeOf(outside), 0644u);
        EXPECT_EQ(modeOf(folder + "older.txt"), 0755u);
        EXPECT_EQ(modeOf(users), 0755u);
        EXPECT_EQ(modeOf(users + "a.txt"), 0644u);
        if (chosenFolder) {
            EXPECT_EQ(modeOf(chosen), 0777u);
        }
        ASSERT_EQ(logs.size(), 3u);
        EXPECT_EQ(modeOf(logs[2]), 0600u) << "the backup's own log";
    }
}

// The user chooses a folder of documents as the logs folder, and it already
// holds a folder of the user's named as a job: the job's logs go in beside
// the user's files, which keep their modes and content, at every operation.
TEST_F(FolderSettingsTest, AFolderOfTheUsersNamedAsAJobInTheChosenLogsFolderKeepsItsModesAndContent)
{
    const wxString documents = PathOf("Documents/");
    const wxString bench = documents + "Bench/";
    const struct {
        const char* name;
        mode_t mode;
        const char* content;
    } files[] = {
        {"diary.txt", 0644, "dear diary"},
        {"todo.txt", 0664, "water the plants"},
        {"README.md", 0644, "# Bench"},
    };
    for (const auto& file : files) {
        WriteBytes(bench + file.name, file.content);
        ASSERT_EQ(::chmod((bench + file.name).fn_str(), file.mode), 0);
    }
    ASSERT_EQ(::chmod(bench.fn_str(), 0755), 0);
    Settings().SetString("LogsFolder", documents);
    const Job job = SmallJob("Bench");
    ASSERT_EQ(RecentIndexCleaner::JobLogFolder(job.GetTitle()), bench);

    const auto modeOf = [](const wxString& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.fn_str(), &info), 0) << path;
        return info.st_mode & 07777;
    };
    for (const int type : {BackupTypeFull, BackupTypeIncremental}) {
        SCOPED_TRACE(type == BackupTypeFull ? "after the full backup" : "after an incremental backup");
        ASSERT_FALSE(BackUp(job, type).empty());
        const std::vector<wxString> logs = PastOperationLogs(job);
        EXPECT_EQ(modeOf(bench), 0755u);
        for (const auto& file : files) {
            EXPECT_EQ(modeOf(bench + file.name), file.mode) << file.name;
            EXPECT_EQ(ReadBytes(bench + file.name), file.content) << file.name;
        }
        ASSERT_FALSE(logs.empty());
        for (const wxString& log : logs)
            EXPECT_EQ(modeOf(log), 0600u) << "the program's own log " << log;
    }
}

}  // namespace quorvel::test::changes
