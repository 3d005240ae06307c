// The column settings' choice of the job list's shown columns.

#include <gtest/gtest.h>

#include "core/ConfigManager.h"
#include "core/ui/ColumnChoices.h"
#include "core/ui/ListColumns.h"

using Checks = ColumnChoices::Checks;

// The dialog opens with the columns the job list shows checked, so that a
// fresh install (nothing stored) opens with every column checked and OK
// keeps them all.
TEST(ColumnChoicesTest, TheChoiceOpensWithTheColumnsTheJobListShows)
{
    ConfigManager config;
    EXPECT_EQ(ColumnChoices::Load(config), (Checks{true, true, true, true, true, true, true})) << "nothing stored";

    config.SetBool("DescriptionColumnVisible", false);
    config.SetBool("StatusColumnVisible", false);
    config.SetBool("TitleColumnVisible", true);
    const Checks loaded = ColumnChoices::Load(config);
    EXPECT_EQ(loaded, (Checks{true, false, true, true, true, true, false}));
    for (size_t index = 0; index < loaded.size(); ++index)
        EXPECT_EQ(loaded[index], ListColumns::StoredVisibility(config, ListColumns::jobColumns[index].visibleKey))
            << ColumnChoices::itemTexts[index];
}

TEST(ColumnChoicesTest, StoringAChoiceWritesEveryColumnsSettingAndLoadsBack)
{
    ConfigManager config;
    const Checks chosen{false, true, false, true, false, false, true};
    ColumnChoices::Store(config, chosen);
    EXPECT_EQ(ColumnChoices::Load(config), chosen);
    const char* keys[] = {"TitleColumnVisible",          "DescriptionColumnVisible",   "NextBackupAtColumnVisible",
                          "FolderColumnVisible",         "NextBackupTypeColumnVisible", "ActiveScheduleColumnVisible",
                          "StatusColumnVisible"};
    for (size_t index = 0; index < chosen.size(); ++index) {
        bool stored = !chosen[index];
        EXPECT_TRUE(config.GetBool(keys[index], stored)) << keys[index];
        EXPECT_EQ(stored, chosen[index]) << keys[index];
    }
}
