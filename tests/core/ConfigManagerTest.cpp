/*
 * Tests the settings store kept by ConfigManager. It checks how unset keys read, that the last Set
 * wins, the registered key lists, what LoadDefaults touches, and how a stored folder is told apart
 * from the default. GetFolder calls the function that gives the default only when the stored text
 * stands for the default. GetChosenFolder gives an empty string in that same case. Neither of them
 * changes the stored text. The last test needs folders owned by another user, which only root can
 * make.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include <wx/filename.h>

#include "core/ConfigManager.h"
#include "core/Paths.h"
#include "platform/Folders.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

namespace {

// gtest builds a new fixture for each test, so each test starts with its own ConfigManager and its
// own temporary folder.
class ConfigManagerTest : public quorvel::test::TempDirTest {
protected:
    ConfigManager config;
};

}  // namespace

// Each getter returns false for a key never set and still overwrites its out argument with a
// neutral value: true becomes false, 7 becomes 0, "x" becomes empty. A caller that ignores the
// result still gets a defined value.
TEST_F(ConfigManagerTest, UnsetKeysReadAsFalseZeroAndEmpty)
{
    bool flag = true;
    int32_t number = 7;
    wxString text = "x";
    EXPECT_FALSE(config.GetBool("AskJobDelete", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(config.GetInt("WindowPosX", number));
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(config.GetString("TempFolder", text));
    EXPECT_TRUE(text.empty());
}

TEST_F(ConfigManagerTest, SetKeepsTheLastValueAndIgnoresAnEmptyKey)
{
    // A Set with an empty key is dropped, so the Get that follows finds nothing.
    config.SetBool("", true);
    bool flag = true;
    EXPECT_FALSE(config.GetBool("", flag));

    config.SetInt("WindowPosX", 3);
    config.SetInt("WindowPosX", -4);
    int32_t number = 0;
    EXPECT_TRUE(config.GetInt("WindowPosX", number));
    EXPECT_EQ(number, -4);

    // A key missing from the registered lists is still kept in memory and read back.
    config.SetString("NotRegistered", "kept in memory");
    wxString text;
    EXPECT_TRUE(config.GetString("NotRegistered", text));
    EXPECT_EQ(text, "kept in memory");

    // Keys are compared with their case, so "askjobdelete" is a different key. flag was already
    // made false by the failed read above.
    config.SetBool("askjobdelete", true);
    EXPECT_FALSE(config.GetBool("AskJobDelete", flag));
}

TEST_F(ConfigManagerTest, KeyListsHoldEveryRegisteredKeyInOrder)
{
    // The seven lists other than the layout list hold 29 keys between them, and the layout list
    // holds 16. The front, back and index 6 checks pin the order, so adding, dropping or moving a
    // key shows up here.
    const size_t firstSeven = config.GetGeneralBoolKeys().size() + config.GetGeneralStringKeys().size() +
                              config.GetGeneralIntKeys().size() + config.GetVisibleColumnKeys().size() +
                              config.GetInterfaceBoolKeys().size() + config.GetLoggingBoolKeys().size() +
                              config.GetLoggingIntKeys().size();
    EXPECT_EQ(firstSeven, 29u);
    EXPECT_EQ(config.GetLayoutIntKeys().size(), 16u);
    EXPECT_EQ(config.GetGeneralBoolKeys().front(), "AutoStartMinimized");
    EXPECT_EQ(config.GetGeneralBoolKeys().back(), "AskJobDelete");
    EXPECT_EQ(config.GetLayoutIntKeys()[6], "NextBackupInColumnWidth");
    EXPECT_TRUE(config.GetGeneralIntKeys().empty());
}

// LoadDefaults overwrites every key that has a default, whatever was set: AskJobDelete goes back
// from false to true, and DeleteLogsOlderThan from 30 to 0. Keys without a default, and the
// current layout, are left alone.
TEST_F(ConfigManagerTest, LoadDefaultsSetsOnlyTheKeysThatHaveDefaults)
{
    config.SetBool("AlwaysOnTop", true);
    config.SetBool("AskJobDelete", false);
    config.SetInt("DeleteLogsOlderThan", 30);
    config.SetCurrentLayout("Mine");

    config.LoadDefaults();

    bool flag = false;
    for (const char* key : {"AskBackupCreate", "AskBackupRestore", "AskBackupDelete", "AskJobDelete",
                            "ShowSplashScreen", "ShowJobsManager", "ShowBackupsManager", "ShowNavigation",
                            "ShowStatusBar", "ShowCreateToolbar", "ShowManageToolbar",
                            "ShowBackupsToolbar"}) {
        EXPECT_TRUE(config.GetBool(key, flag) && flag) << key;
    }
    // AlwaysOnTop has no default, so the true set above survives.
    EXPECT_TRUE(config.GetBool("AlwaysOnTop", flag) && flag);
    // These keys have no default and were never set, so they stay unset after LoadDefaults.
    for (const char* key : {"ShowTimeStamps", "AutoStartMinimized", "MarkOddEvenRows", "TitleColumnVisible"})
        EXPECT_FALSE(config.GetBool(key, flag)) << key;

    int32_t number = -1;
    EXPECT_TRUE(config.GetInt("DeleteLogsOlderThan", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(config.GetInt("DeleteLogsLargerThan", number));
    EXPECT_FALSE(config.GetInt("WindowPosX", number));

    wxString text;
    // The default temp folder is named but not made, while the logs folder exists once defaults
    // are loaded.
    EXPECT_TRUE(config.GetString("TempFolder", text));
    EXPECT_EQ(text, AppTempFolder());
    EXPECT_FALSE(wxDirExists(text));
    EXPECT_TRUE(config.GetString("LogsFolder", text));
    EXPECT_EQ(text, LogsFolder());
    EXPECT_TRUE(wxDirExists(text));
    EXPECT_EQ(config.GetCurrentLayout(), "Mine");
}

// A missing key and each stored text that is not a full path ("", "logs", "./logs/", "~/logs")
// give the default. The counter shows the default is asked for once per read, 1 + 4 = 5 times.
TEST_F(ConfigManagerTest, AStoredFolderThatIsNotAFullPathStandsForTheDefault)
{
    int defaultsAsked = 0;
    const auto defaultFolder = [&] {
        ++defaultsAsked;
        return wxString("/default/");
    };
    EXPECT_EQ(config.GetFolder("LogsFolder", defaultFolder), "/default/") << "missing";
    for (const char* stored : {"", "logs", "./logs/", "~/logs"}) {
        SCOPED_TRACE(stored);
        config.SetString("LogsFolder", stored);
        EXPECT_EQ(config.GetFolder("LogsFolder", defaultFolder), "/default/");
    }
    EXPECT_EQ(defaultsAsked, 5);

    // A full path is returned as stored, and the counter stays at 5 because the default function
    // is not called.
    config.SetString("LogsFolder", "/media/logs");
    EXPECT_EQ(config.GetFolder("LogsFolder", defaultFolder), "/media/logs");
    EXPECT_EQ(defaultsAsked, 5) << "the default is not even looked for";
}

// A settings file brought along with a home holds its first user's default
// folders as full paths: those, in the form the program gives its
// defaults, stand for this user's default folder; any other folder is the
// user's choice.
TEST_F(ConfigManagerTest, TheDefaultFoldersOfAnyUserStandForTheDefault)
{
    // This user's default logs folder, in the form the program gives it: the data home with
    // "Quorvel/Logs/" added.
    const wxString ownLogs = platform::UserDataHome() + "Quorvel/Logs/";
    const struct {
        const char* key;
        wxString stored;
        bool isDefault;
    } cases[] = {
        {"TempFolder", AppTempFolder(), true},
        {"TempFolder", "/tmp/QuorvelTemp-1004/", true},
        {"TempFolder", "/var/tmp/QuorvelTemp-0", true},
        {"TempFolder", "/tmp/QuorvelTemp-1004//", true},
        {"TempFolder", "/tmp/QuorvelTemp-/", false},
        {"TempFolder", "/tmp/QuorvelTemp-10x4/", false},
        {"TempFolder", "/tmp/QuorvelTemp/", false},
        {"TempFolder", "/tmp/QuorvelTemp-1004/work/", false},
        {"TempFolder", "/tmp/MyQuorvelTemp-1004/", false},
        {"TempFolder", "/home/old/.local/share/Quorvel/Logs/", false},
        {"LogsFolder", ownLogs, true},
        {"LogsFolder", WithoutTrailingSeparator(ownLogs), true},
        {"LogsFolder", "/home/old/.local/share/Quorvel/Logs/", true},
        {"LogsFolder", "/root/.local/share/Quorvel/Logs", true},
        {"LogsFolder", "/home/old/.local/share/Quorvel/Logs/Home/", false},
        {"LogsFolder", "/media/disk/Quorvel/Logs/", false},
        {"LogsFolder", "/home/old/share/Quorvel/Logs/", false},
        {"LogsFolder", "/home/old/.local/share/Other/Logs/", false},
        {"LogsFolder", "/tmp/QuorvelTemp-1004/", false},
    };
    // For TempFolder, a name "QuorvelTemp-" followed by digits only, in any parent, with any
    // number of trailing separators, stands for the default. An empty or non-digit id, no dash, a
    // subfolder or a prefixed name is a choice. For LogsFolder, any home's
    // ".local/share/Quorvel/Logs" stands for the default. Each key matches only its own form, so a
    // temp-style path stored under LogsFolder is a choice.
    const auto defaultFolder = [] { return wxString("/default/"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.stored.utf8_string());
        config.SetString(c.key, c.stored);
        EXPECT_EQ(config.GetChosenFolder(c.key), c.isDefault ? wxString() : c.stored);
        EXPECT_EQ(config.GetFolder(c.key, defaultFolder), c.isDefault ? wxString("/default/") : c.stored);
        wxString kept;
        EXPECT_TRUE(config.GetString(c.key, kept) && kept == c.stored) << "the stored text stays as it is";
    }
}

// Whether a folder in the form of a default is another user's or home's
// default is told by the folder itself: one of this user's folders is a
// folder the user chose (on another disk, a copy of an old home), whatever
// its name; one that is missing, another user's, kept from this user by
// another user's folder, or no folder at all is what a settings file
// brought along with a home names, and stands for the default. Another
// user's folders hold only for a user other than root.
TEST_F(ConfigManagerTest, AFolderInTheFormOfADefaultIsTheUsersChoiceWhenItIsTheirOwnFolder)
{
    // Folders of another user, made with these modes. "private" is 0700, so anything named below
    // it is kept from this user.
    const quorvel::test::OthersFolders theirs({{"QuorvelTemp-4242", 0700},
                                               {"QuorvelTemp-4243", 0755},
                                               {"private", 0700},
                                               {"home", 0755},
                                               {"home/.local", 0755},
                                               {"home/.local/share", 0755},
                                               {"home/.local/share/Quorvel", 0755},
                                               {"home/.local/share/Quorvel/Logs", 0755}});
    // The checks below are not run when this returns true. The assertion after it states that they
    // need root.
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString theirRoot = quorvel::test::OthersFolders::Root();
    ASSERT_FALSE(theirRoot.empty()) << "run as root, which makes the folders of another user";
    const wxString ownId = platform::UserIdText();
    // Folders this user makes and owns, including this user's own default temp folder written
    // without its trailing separator.
    for (const wxString& folder : {PathOf("disk/QuorvelTemp-2024"), PathOf("disk/QuorvelTemp-" + ownId),
                                   PathOf("disk/work"), PathOf("copy/.local/share/Quorvel/Logs"),
                                   WithoutTrailingSeparator(AppTempFolder())})
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL)) << folder;
    // QuorvelTemp-77 is a link to an own folder, and the case table expects it to count as the
    // user's choice.
    ASSERT_EQ(::symlink(PathOf("disk/work").fn_str(), PathOf("disk/QuorvelTemp-77").fn_str()), 0);
    // A plain file in the form of a default is not a folder, so it stands for the default.
    quorvel::test::WriteBytes(PathOf("disk/QuorvelTemp-2025"), "a file");
    const struct {
        const char* what;
        const char* key;
        wxString stored;
        bool chosen;
    } cases[] = {
        {"own folder on another disk", "TempFolder", PathOf("disk/QuorvelTemp-2024/"), true},
        {"own folder named with this user's id elsewhere", "TempFolder", PathOf("disk/QuorvelTemp-" + ownId), true},
        {"a link to an own folder", "TempFolder", PathOf("disk/QuorvelTemp-77/"), true},
        {"this user's default, made", "TempFolder", AppTempFolder(), false},
        {"missing", "TempFolder", PathOf("gone/QuorvelTemp-2024/"), false},
        {"a file", "TempFolder", PathOf("disk/QuorvelTemp-2025/"), false},
        {"another user's private folder", "TempFolder", theirRoot + "/QuorvelTemp-4242/", false},
        {"another user's open folder", "TempFolder", theirRoot + "/QuorvelTemp-4243", false},
        {"kept from this user by another user's folder", "TempFolder", theirRoot + "/private/QuorvelTemp-1/", false},
        {"own copy of an old home", "LogsFolder", PathOf("copy/.local/share/Quorvel/Logs/"), true},
        {"this user's default", "LogsFolder", LogsFolder(), false},
        {"missing old home", "LogsFolder", PathOf("old/.local/share/Quorvel/Logs/"), false},
        {"another user's home", "LogsFolder", theirRoot + "/home/.local/share/Quorvel/Logs/", false},
        {"kept from this user by another user's folder", "LogsFolder",
         theirRoot + "/private/.local/share/Quorvel/Logs", false},
    };
    const auto defaultFolder = [] { return wxString("/default/"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ", " + c.what);
        config.SetString(c.key, c.stored);
        EXPECT_EQ(config.GetChosenFolder(c.key), c.chosen ? c.stored : wxString());
        EXPECT_EQ(config.GetFolder(c.key, defaultFolder), c.chosen ? c.stored : wxString("/default/"));
        wxString kept;
        EXPECT_TRUE(config.GetString(c.key, kept) && kept == c.stored) << "the stored text stays as it is";
    }
}
