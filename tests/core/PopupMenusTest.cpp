// What the main window's context menus offer, for each kind of row and
// each state of the job.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/ui/PopupMenus.h"

namespace {

// One line per item, submenus indented: "Label #id picture".
void Render(const PopupMenuDescription& menu, const std::string& indent, std::vector<std::string>& lines)
{
    // The walk is depth-first: each item's line comes right before the lines of its submenu, which
    // are indented by two more spaces, so the output keeps the menu's order.
    for (const PopupMenuItem& item : menu) {
        std::string line = indent + item.label.ToStdString();
        // An item whose id is PopupCommand::None gets no "#id" part, and an item with an empty
        // picture gets nothing added for it.
        if (item.id != PopupCommand::None)
            line += " #" + std::to_string(item.id);
        if (!item.picture.empty())
            line += " " + item.picture.ToStdString();
        lines.push_back(line);
        // The recursion stops at any item whose submenu is empty.
        Render(item.submenu, indent + "  ", lines);
    }
}

std::vector<std::string> Lines(const PopupMenuDescription& menu)
{
    std::vector<std::string> lines;
    Render(menu, "", lines);
    return lines;
}

using Lines_ = std::vector<std::string>;

}  // namespace

TEST(PopupMenusTest, BesideTheJobRowsTheMenuOffersOnlyCommandsOnTheWholeList)
{
    // Ids are printed as numbers, so renumbering a command changes these expected lines.
    EXPECT_EQ(Lines(PopupMenus::JobListMenu()), (Lines_{"Add Job #11 AddJob.bmp", "Import Jobs #12 Import.bmp",
                                                       "Refresh #15 Refresh.bmp", "Delete All Jobs #13 Delete.bmp"}));
}

TEST(PopupMenusTest, OnABackupRowTheMenuOffersTheBackupCommands)
{
    EXPECT_EQ(Lines(PopupMenus::BackupsListMenu()),
              (Lines_{"Delete Backup #36 Delete.bmp", "Edit Notes #37 Edit.bmp",
                      "Restore Backup #38 RestoreBackup.bmp"}));
}

TEST(PopupMenusTest, OnAJobRowTheMenuOffersWhatAppliesToTheJobsState)
{
    // head and tail are the same in every state of the job; only the middle depends on the two
    // flags.
    const Lines_ head = {
        "Create CreateBackup.bmp",
        "  Full Backup #17 CreateFull.bmp",
        "  Differential Backup #18 CreateDifferential.bmp",
        "  Incremental Backup #19 CreateIncremental.bmp",
        "Restore RestoreBackup.bmp",
        "  Full Backup #20 RestoreFull.bmp",
        "  Differential Backup #21 RestoreDifferential.bmp",
        "  Incremental Backup #22 RestoreIncremental.bmp",
        "  Most Recent Backup #23 RestoreMostRecent.bmp",
        "  Restore File #24 RestoreSpecificFile.bmp",
        "Logs #25 Notifications.bmp",
        "Refresh #15 Refresh.bmp",
    };
    const Lines_ tail = {
        "Edit #29 EditJob.bmp",
        "Duplicate #30 DuplicateJob.bmp",
        "Rename #31 Rename.bmp",
        "Delete #32 DeleteJob.bmp",
        "Rush Backup #33 RushBackup.bmp",
        "Locations Locations.bmp",
        "  Open Destination #34",
        "  Open Source #35",
    };
    // A disabled job offers Enable and an enabled one offers Disable. View Progress follows that
    // item only while the job is running.
    const struct {
        bool disabled;
        bool running;
        Lines_ middle;
    } cases[] = {
        {true, false, {"Enable #26 Scheduled.bmp"}},
        {false, false, {"Disable #27 Disabled.bmp"}},
        {true, true, {"Enable #26 Scheduled.bmp", "View Progress #28 Running.bmp"}},
        {false, true, {"Disable #27 Disabled.bmp", "View Progress #28 Running.bmp"}},
    };
    for (const auto& each : cases) {
        // The trace names the state, so a failure shows which of the four cases broke.
        SCOPED_TRACE(std::string(each.disabled ? "disabled" : "enabled") + (each.running ? ", running" : ""));
        Lines_ expected = head;
        expected.insert(expected.end(), each.middle.begin(), each.middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Lines(PopupMenus::JobActionsMenu(each.disabled, each.running)), expected);
    }
}

// Each command id leads to one handler: within one menu no two items may
// share an id, and a submenu's title carries none.
TEST(PopupMenusTest, NoMenuOffersTwoItemsWithOneCommand)
{
    // The two running states are checked because, by the table above, their items include those of
    // the states that are not running.
    for (const PopupMenuDescription& menu :
         {PopupMenus::JobListMenu(), PopupMenus::BackupsListMenu(), PopupMenus::JobActionsMenu(false, true),
          PopupMenus::JobActionsMenu(true, true)}) {
        std::set<int> ids;
        // An explicit stack stands in for recursion to reach every nested item. The order of the
        // visit does not matter for a set check.
        std::vector<const PopupMenuItem*> pending;
        for (const PopupMenuItem& item : menu)
            pending.push_back(&item);
        while (!pending.empty()) {
            const PopupMenuItem* item = pending.back();
            pending.pop_back();
            if (!item->submenu.empty()) {
                EXPECT_EQ(item->id, PopupCommand::None) << item->label;
                for (const PopupMenuItem& child : item->submenu)
                    pending.push_back(&child);
                continue;
            }
            // insert's second member is false when the id was already seen, which catches a
            // duplicate anywhere in the menu, submenus included.
            EXPECT_TRUE(ids.insert(item->id).second) << item->label << " #" << item->id;
        }
    }
}
