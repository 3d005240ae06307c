// How stored values become the lists' column widths and visibility, and how
// a window position is stored; and which view settings count as on.

#include <gtest/gtest.h>

#include <set>

#include "core/ConfigManager.h"
#include "core/ui/ListColumns.h"
#include "core/ui/ViewSettings.h"

TEST(ListColumnsTest, AColumnWithoutAUsableStoredWidthIsAHundredPixelsWide)
{
    ConfigManager config;
    config.SetInt("TitleColumnWidth", 0);
    config.SetInt("StatusColumnWidth", 250);
    config.SetInt("BackupNotesColumnWidth", -20);
    config.SetInt("BackupFileColumnWidth", 1);
    EXPECT_EQ(ListColumns::StoredWidth(config, "DescriptionColumnWidth"), 100) << "not stored";
    EXPECT_EQ(ListColumns::StoredWidth(config, "TitleColumnWidth"), 100);
    EXPECT_EQ(ListColumns::StoredWidth(config, "StatusColumnWidth"), 250);
    EXPECT_EQ(ListColumns::StoredWidth(config, "BackupNotesColumnWidth"), 100) << "a damaged value";
    EXPECT_EQ(ListColumns::StoredWidth(config, "BackupFileColumnWidth"), 1);
}

TEST(ListColumnsTest, AJobColumnIsShownUnlessItsStoredChoiceHidesIt)
{
    ConfigManager config;
    config.SetBool("TitleColumnVisible", true);
    config.SetBool("StatusColumnVisible", false);
    EXPECT_TRUE(ListColumns::StoredVisibility(config, "TitleColumnVisible"));
    EXPECT_FALSE(ListColumns::StoredVisibility(config, "StatusColumnVisible"));
    EXPECT_TRUE(ListColumns::StoredVisibility(config, "FolderColumnVisible")) << "never chosen";
}

TEST(ListColumnsTest, TheColumnsKeysAreTheSettingsStoreKeys)
{
    ConfigManager config;
    const ConfigManager::KeyList& visible = config.GetVisibleColumnKeys();
    const ConfigManager::KeyList& layout = config.GetLayoutIntKeys();
    const std::set<wxString> visibleKeys(visible.begin(), visible.end());
    const std::set<wxString> widthKeys(layout.begin(), layout.end());
    for (const ListColumnSetting& column : ListColumns::jobColumns) {
        EXPECT_EQ(visibleKeys.count(column.visibleKey), 1u) << column.visibleKey;
        EXPECT_EQ(widthKeys.count(column.widthKey), 1u) << column.widthKey;
    }
    for (const ListColumnSetting& column : ListColumns::backupColumns) {
        EXPECT_EQ(column.visibleKey, nullptr);
        EXPECT_EQ(widthKeys.count(column.widthKey), 1u) << column.widthKey;
    }
}

TEST(ListColumnsTest, APositionBeyondTheDesktopIsStoredAsHalfTheDesktop)
{
    const struct {
        int value;
        int edge;
        int stored;
    } cases[] = {
        {2500, 1920, 960}, {1921, 1920, 960}, {1920, 1920, 1920}, {0, 1920, 0},
        {-50, 1920, -50},  {1081, 1080, 540}, {1079, 1080, 1079}, {5, 0, 0},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ListColumns::SavedCoordinate(each.value, each.edge), each.stored) << each.value << " " << each.edge;
}

TEST(ViewSettingsTest, EachSettingTurnsOnItsOwnPartAndNothingStoredLeavesAllOff)
{
    const ViewSettings none = ViewSettings::Read(ConfigManager());
    const struct {
        const char* key;
        bool ViewSettings::*part;
    } cases[] = {
        {"AlwaysOnTop", &ViewSettings::alwaysOnTop},
        {"MarkOddEvenRows", &ViewSettings::markOddEvenRows},
        {"ShowJobsManager", &ViewSettings::showJobsManager},
        {"ShowBackupsManager", &ViewSettings::showBackupsManager},
        {"ShowNavigation", &ViewSettings::showNavigation},
        {"ShowStatusBar", &ViewSettings::showStatusBar},
        {"ShowCreateToolbar", &ViewSettings::showCreateToolbar},
        {"ShowManageToolbar", &ViewSettings::showManageToolbar},
        {"ShowBackupsToolbar", &ViewSettings::showBackupsToolbar},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.key);
        EXPECT_FALSE(none.*each.part);
        ConfigManager config;
        config.SetBool(each.key, true);
        const ViewSettings view = ViewSettings::Read(config);
        for (const auto& other : cases)
            EXPECT_EQ(view.*other.part, other.part == each.part) << other.key;
    }
}
