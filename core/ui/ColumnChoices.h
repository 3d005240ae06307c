#pragma once

// The choice of the job list's visible columns made in the column
// settings: the items offered, in the order of the job list's columns, how
// they are loaded from and stored into the settings, and which buttons
// apply. No window is needed here.

#include <array>

#include <wx/string.h>

class ConfigManager;

namespace ColumnChoices {

constexpr size_t count = 7;
using Checks = std::array<bool, count>;

// The check list's text of each column.
extern const std::array<const char*, count> itemTexts;

// Which columns are shown now: a column never chosen counts as shown, as
// the job list shows it.
Checks Load(const ConfigManager& config);
// Stores each column's choice under its visibility setting.
void Store(ConfigManager& config, const Checks& checks);

// At least one column must stay shown.
bool CanConfirm(const Checks& checks);

struct ShowHideButtons {
    bool show = true;
    bool hide = true;
};
// The buttons while an item is selected: Hide for a shown column, Show for
// a hidden one.
ShowHideButtons ForSelected(bool selectedChecked);

}  // namespace ColumnChoices
