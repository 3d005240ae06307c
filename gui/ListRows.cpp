#include "gui/ListRows.h"

#include <cstddef>
#include <memory>

#include "gui/GtkFunction.h"

#ifdef __WXGTK__
namespace {

using FreePath = void (*)(void* path);

// The toolkit's path of the list's row; null if it cannot be made.
std::unique_ptr<void, FreePath> PathOfRow(unsigned row)
{
    using NewPath = void* (*)(int* indices, std::size_t depth);
    static const auto newPath = LookUpGtk<NewPath>("gtk_tree_path_new_from_indicesv");
    static const auto freePath = LookUpGtk<FreePath>("gtk_tree_path_free");
    int index = static_cast<int>(row);
    if (!newPath || !freePath)
        return {nullptr, [](void*) {}};
    return {newPath(&index, 1), freePath};
}

}  // namespace
#endif

void PutCursorOnRow(wxDataViewListCtrl& list, unsigned row)
{
#ifdef __WXGTK__
    using SetCursor = void (*)(void* treeView, void* path, void* focusColumn, int startEditing);
    static const auto setCursor = LookUpGtk<SetCursor>("gtk_tree_view_set_cursor");
    const auto path = PathOfRow(row);
    if (setCursor && path) {
        setCursor(list.GtkGetTreeView(), path.get(), nullptr, 0);
        return;
    }
#endif
    const wxDataViewItem item = list.RowToItem(static_cast<int>(row));
    list.SetCurrentItem(item);
    list.Select(item);
}

void BringRowIntoSightAtOnce(wxDataViewListCtrl& list, unsigned row)
{
#ifdef __WXGTK__
    struct Rectangle {
        int x, y, width, height;
    };
    using BackgroundArea = void (*)(void* treeView, void* path, void* column, Rectangle* area);
    using VerticalAdjustment = void* (*)(void* scrollable);
    using AdjustmentValue = double (*)(void* adjustment);
    using SetAdjustmentValue = void (*)(void* adjustment, double value);
    static const auto backgroundArea = LookUpGtk<BackgroundArea>("gtk_tree_view_get_background_area");
    static const auto verticalAdjustment = LookUpGtk<VerticalAdjustment>("gtk_scrollable_get_vadjustment");
    static const auto value = LookUpGtk<AdjustmentValue>("gtk_adjustment_get_value");
    static const auto pageSize = LookUpGtk<AdjustmentValue>("gtk_adjustment_get_page_size");
    static const auto setValue = LookUpGtk<SetAdjustmentValue>("gtk_adjustment_set_value");
    const auto path = PathOfRow(row);
    void* adjustment = verticalAdjustment ? verticalAdjustment(list.GtkGetTreeView()) : nullptr;
    if (backgroundArea && value && pageSize && setValue && path && adjustment) {
        // In the coordinates of the rows' area as it is scrolled now; a row
        // not yet measured has no height.
        Rectangle area{0, 0, 0, 0};
        backgroundArea(list.GtkGetTreeView(), path.get(), nullptr, &area);
        if (area.height > 0) {
            const double shown = pageSize(adjustment);
            if (area.y < 0)
                setValue(adjustment, value(adjustment) + area.y);
            else if (area.y + area.height > shown)
                setValue(adjustment, value(adjustment) + area.y + area.height - shown);
            return;
        }
    }
#endif
    list.EnsureVisible(list.RowToItem(static_cast<int>(row)));
}
