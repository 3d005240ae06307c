/*
 * Tests that BackupPicker::PickWithCurrent hands the choice to the picker installed through
 * Installed<BackupPicker> only while that object lives. Otherwise it chooses nothing.
 * NewestBackupPicker records how many backups it was offered and whether snapshots were asked for.
 */
#include <gtest/gtest.h>

#include "core/ui/BackupPicker.h"
#include "core/ui/Installed.h"

namespace {

// Chooses the newest backup it is offered and records what it was asked.
class NewestBackupPicker : public BackupPicker {
public:
    PickedBackup Pick(const BackupCatalogue& backups, bool snapshots) override
    {
        offered = backups.size();
        askedForSnapshots = snapshots;
        if (backups.empty())
            return PickedBackup();
        // The last entry in the catalogue's order is taken as the newest.
        return PickedBackup{backups.rbegin()->second.first, backups.rbegin()->second.second};
    }

    size_t offered = 0;
    bool askedForSnapshots = false;
};

const BackupCatalogue kBackups = {
    {wxDateTime(1, wxDateTime::May, 2016, 9), {"/dest/_f.zip", "Full"}},
    {wxDateTime(2, wxDateTime::May, 2016, 9), {"/dest/_i.zip", "Incremental"}},
};

}  // namespace

TEST(BackupPickerTest, WithNothingInstalledNothingIsChosen)
{
    const PickedBackup picked = BackupPicker::PickWithCurrent(kBackups, false);
    EXPECT_FALSE(picked.IsChosen());
    EXPECT_TRUE(picked.kind.empty());
}

TEST(BackupPickerTest, TheInstalledPickerChoosesForAsLongAsItIsInstalled)
{
    NewestBackupPicker picker;
    {
        // The picker is installed only for this block; once it ends, PickWithCurrent chooses
        // nothing again.
        Installed<BackupPicker> installed(picker);
        const PickedBackup picked = BackupPicker::PickWithCurrent(kBackups, true);
        EXPECT_EQ(picked.archive, "/dest/_i.zip");
        EXPECT_EQ(picked.kind, "Incremental");
        EXPECT_EQ(picker.offered, 2u);
        EXPECT_TRUE(picker.askedForSnapshots);
    }
    EXPECT_FALSE(BackupPicker::PickWithCurrent(kBackups, false).IsChosen());
}
