#pragma once

// The columns of the main window's two lists as the settings know them: each
// column's title and the keys under which its width and (for the job list)
// its visibility are stored, and the rules by which stored values become a
// column's width and visibility. No window is needed here.

#include <array>

#include <wx/string.h>

class ConfigManager;

struct ListColumnSetting {
    const char* title;
    const char* widthKey;
    // nullptr for the backups list, whose columns are always shown.
    const char* visibleKey;
};

namespace ListColumns {

// In the order of the list's columns.
extern const std::array<ListColumnSetting, 7> jobColumns;
extern const std::array<ListColumnSetting, 4> backupColumns;

// A column keeps 100 pixels when no width (or a width of 0) is stored.
constexpr int defaultWidth = 100;

// The stored width of a column; defaultWidth when none, 0 or a negative
// width is stored.
int StoredWidth(const ConfigManager& config, const wxString& widthKey);

// Whether the column is to be shown. A column that has never been chosen
// (nothing stored, as on a first start) is shown, so that a fresh install
// shows every column and a stored choice survives a restart.
bool StoredVisibility(const ConfigManager& config, const wxString& visibleKey);

// The width saved for a column: its own width, the one it was given or the
// user dragged it to, where the list knows it; else the width it shows,
// which for the last column shown includes what the list stretched it by to
// fill its space. 0 (nothing to save) when the column was never laid out.
int SavedWidth(int shownWidth, int ownWidth);

// A saved window coordinate: beyond the desktop's edge (its width or height)
// it becomes half of that edge; anything else, negatives included, is kept.
int SavedCoordinate(int value, int desktopEdge);

}  // namespace ListColumns
