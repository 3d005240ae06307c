/*
 * Keeps the column-settings choice as seven flags, in ListColumns::jobColumns order. Load and
 * Store read and write each column's visibility key. CanConfirm and ForSelected decide which
 * dialog buttons apply.
 */
#include "core/ui/ColumnChoices.h"

#include <algorithm>

#include "core/ConfigManager.h"
#include "core/ui/ListColumns.h"

namespace ColumnChoices {

// Stops the build if jobColumns' size differs from count, keeping Checks and itemTexts indexed
// alike.
static_assert(std::tuple_size<decltype(ListColumns::jobColumns)>::value == count);

const std::array<const char*, count> itemTexts = {
    "Title", "Description", "Next Backup At", "Folder", "Next Backup Type", "Active Schedule", "Status",
};

Checks Load(const ConfigManager& config)
{
    Checks checks{};
    for (size_t index = 0; index < count; ++index)
        checks[index] = ListColumns::StoredVisibility(config, ListColumns::jobColumns[index].visibleKey);
    return checks;
}

void Store(ConfigManager& config, const Checks& checks)
{
    for (size_t index = 0; index < count; ++index)
        config.SetBool(ListColumns::jobColumns[index].visibleKey, checks[index]);
}

bool CanConfirm(const Checks& checks)
{
    return std::any_of(checks.begin(), checks.end(), [](bool checked) { return checked; });
}

ShowHideButtons ForSelected(bool selectedChecked)
{
    // A checked (shown) selection gives show false, hide true.
    return {!selectedChecked, selectedChecked};
}

}  // namespace ColumnChoices
