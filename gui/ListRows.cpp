#include "gui/ListRows.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "gui/GtkFunction.h"

#ifdef __WXGTK__
namespace {

// GtkTreeIter; the list's GTK model keeps the item's id in userData.
struct TreeIter {
    int stamp;
    void* userData;
    void* userData2;
    void* userData3;
};

using FreePath = void (*)(void* path);

// The row's place among the rows as the list shows them, which differs
// from the row's number once the list is sorted by a column; -1 if the
// list does not show it.
int ShownPlaceOfRow(wxDataViewListCtrl& list, unsigned row)
{
    const std::vector<void*> shown = ShownItemIds(list);
    const auto found = std::find(shown.begin(), shown.end(), list.RowToItem(static_cast<int>(row)).GetID());
    return found == shown.end() ? -1 : static_cast<int>(found - shown.begin());
}

// The toolkit's path of the list's row, where the list shows it; null if it
// cannot be made.
std::unique_ptr<void, FreePath> PathOfRow(wxDataViewListCtrl& list, unsigned row)
{
    using NewPath = void* (*)(int* indices, std::size_t depth);
    static const auto newPath = LookUpGtk<NewPath>("gtk_tree_path_new_from_indicesv");
    static const auto freePath = LookUpGtk<FreePath>("gtk_tree_path_free");
    int place = ShownPlaceOfRow(list, row);
    if (!newPath || !freePath || place < 0)
        return {nullptr, [](void*) {}};
    return {newPath(&place, 1), freePath};
}

}  // namespace
#endif

std::vector<void*> ShownItemIds(wxDataViewCtrl& list)
{
    std::vector<void*> ids;
#ifdef __WXGTK__
    // The rows in the order the list's GTK model holds them, which is the
    // order shown; looked up by place, each in constant time.
    using GetModel = void* (*)(void* treeView);
    using CountChildren = int (*)(void* model, TreeIter* parent);
    using NthChild = int (*)(void* model, TreeIter* iter, TreeIter* parent, int n);
    static const auto getModel = LookUpGtk<GetModel>("gtk_tree_view_get_model");
    static const auto countChildren = LookUpGtk<CountChildren>("gtk_tree_model_iter_n_children");
    static const auto nthChild = LookUpGtk<NthChild>("gtk_tree_model_iter_nth_child");
    void* model = getModel && countChildren && nthChild && list.GtkGetTreeView() ? getModel(list.GtkGetTreeView())
                                                                                 : nullptr;
    if (!model)
        return ids;
    // Asked for a place past the end, the model fails an assertion.
    const int shown = countChildren(model, nullptr);
    ids.reserve(static_cast<size_t>(shown));
    TreeIter row{};
    for (int place = 0; place < shown && nthChild(model, &row, nullptr, place); ++place)
        ids.push_back(row.userData);
#else
    (void)list;
#endif
    return ids;
}

void PutCursorOnRow(wxDataViewListCtrl& list, unsigned row)
{
#ifdef __WXGTK__
    using SetCursor = void (*)(void* treeView, void* path, void* focusColumn, int startEditing);
    static const auto setCursor = LookUpGtk<SetCursor>("gtk_tree_view_set_cursor");
    const auto path = PathOfRow(list, row);
    if (setCursor && path) {
        setCursor(list.GtkGetTreeView(), path.get(), nullptr, 0);
        return;
    }
#endif
    const wxDataViewItem item = list.RowToItem(static_cast<int>(row));
    list.SetCurrentItem(item);
    list.Select(item);
}

void MakeRowCurrent(wxDataViewListCtrl& list, unsigned row)
{
    PutCursorOnRow(list, row);
    list.EnsureVisible(list.RowToItem(static_cast<int>(row)));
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
    const auto path = PathOfRow(list, row);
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
