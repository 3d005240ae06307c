#include <gtest/gtest.h>

#include "core/ConfigManager.h"
#include "core/Paths.h"
#include "platform/Folders.h"
#include "support/TempDirTest.h"

namespace {

class ConfigManagerTest : public quorvel::test::TempDirTest {
protected:
    ConfigManager config;
};

}  // namespace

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
    config.SetBool("", true);
    bool flag = true;
    EXPECT_FALSE(config.GetBool("", flag));

    config.SetInt("WindowPosX", 3);
    config.SetInt("WindowPosX", -4);
    int32_t number = 0;
    EXPECT_TRUE(config.GetInt("WindowPosX", number));
    EXPECT_EQ(number, -4);

    config.SetString("NotRegistered", "kept in memory");
    wxString text;
    EXPECT_TRUE(config.GetString("NotRegistered", text));
    EXPECT_EQ(text, "kept in memory");

    config.SetBool("askjobdelete", true);
    EXPECT_FALSE(config.GetBool("AskJobDelete", flag));
}

TEST_F(ConfigManagerTest, KeyListsHoldEveryRegisteredKeyInOrder)
{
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
    EXPECT_TRUE(config.GetBool("AlwaysOnTop", flag) && flag);
    for (const char* key : {"ShowTimeStamps", "AutoStartMinimized", "MarkOddEvenRows", "TitleColumnVisible"})
        EXPECT_FALSE(config.GetBool(key, flag)) << key;

    int32_t number = -1;
    EXPECT_TRUE(config.GetInt("DeleteLogsOlderThan", number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(config.GetInt("DeleteLogsLargerThan", number));
    EXPECT_FALSE(config.GetInt("WindowPosX", number));

    wxString text;
    EXPECT_TRUE(config.GetString("TempFolder", text));
    EXPECT_EQ(text, AppTempFolder());
    EXPECT_FALSE(wxDirExists(text));
    EXPECT_TRUE(config.GetString("LogsFolder", text));
    EXPECT_EQ(text, LogsFolder());
    EXPECT_TRUE(wxDirExists(text));
    EXPECT_EQ(config.GetCurrentLayout(), "Mine");
}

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
