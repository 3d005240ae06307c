/*
 * Holds the column tables of the two lists and turns stored settings into widths and visibility,
 * falling back to defaults when a value is unusable. It also picks the width and window
 * coordinates to write when saving.
 */
#include "core/ui/ListColumns.h"

#include <cstdint>

#include "core/ConfigManager.h"

namespace ListColumns {

// The keys are listed in full because they do not follow the titles.
const std::array<ListColumnSetting, 7> jobColumns = {{
    {"Title", "TitleColumnWidth", "TitleColumnVisible"},
    {"Description", "DescriptionColumnWidth", "DescriptionColumnVisible"},
    {"Next Backup", "NextBackupAtColumnWidth", "NextBackupAtColumnVisible"},
    {"Source", "JobFolderColumnWidth", "FolderColumnVisible"},
    {"Next Backup Type", "NextBackupTypeColumnWidth", "NextBackupTypeColumnVisible"},
    {"Active Schedule", "JobActiveOnColumnWidth", "ActiveScheduleColumnVisible"},
    {"Status", "StatusColumnWidth", "StatusColumnVisible"},
}};

const std::array<ListColumnSetting, 4> backupColumns = {{
    {"Backup Type", "BackupTypesColumnWidth", nullptr},
    {"Created", "BackupCreatedColumnWidth", nullptr},
    {"Backup File", "BackupFileColumnWidth", nullptr},
    {"Notes", "BackupNotesColumnWidth", nullptr},
}};

int StoredWidth(const ConfigManager& config, const wxString& widthKey)
{
    int32_t width = 0;
    config.GetInt(widthKey, width);
    // A negative width (a damaged settings file) would mean one of the
    // toolkit's special widths; it is treated as absent.
    return width <= 0 ? defaultWidth : width;
}

int SavedWidth(int shownWidth, int ownWidth)
{
    if (ownWidth > 0)
        return ownWidth;
    // Worked: own width 0 with 250 shown saves 250; own width 180 saves 180 whatever is shown;
    // both at 0 saves 0.
    return shownWidth > 0 ? shownWidth : 0;
}

bool StoredVisibility(const ConfigManager& config, const wxString& visibleKey)
{
    bool shown = true;
    // Only a stored false hides a column; when GetBool reports failure, the column is shown.
    return config.GetBool(visibleKey, shown) ? shown : true;
}

int SavedCoordinate(int value, int desktopEdge)
{
    // Worked: on a desktop 1920 wide, 2500 becomes 960, while -40 stays -40.
    return value > desktopEdge ? desktopEdge / 2 : value;
}

}  // namespace ListColumns
