#include "app/ListStyle.h"

#include <wx/dataview.h>

#include "gui/GtkFunction.h"
#include "gui/StripedListStore.h"

namespace {

#ifdef __WXGTK__
using SetGridLines = void (*)(void* treeView, int gridLines);

// GtkTreeViewGridLines: none 0, horizontal 1, vertical 2, both 3.
int GridLinesOf(long style)
{
    return ((style & wxDV_HORIZ_RULES) ? 1 : 0) | ((style & wxDV_VERT_RULES) ? 2 : 0);
}

void PassToGtk(wxDataViewCtrl& list, long style)
{
    static const SetGridLines setGridLines = LookUpGtk<SetGridLines>("gtk_tree_view_set_grid_lines");
    void* treeView = list.GtkGetTreeView();
    if (treeView && setGridLines)
        setGridLines(treeView, GridLinesOf(style));
}
#endif

}  // namespace

void ApplyListStyle(wxDataViewCtrl& list, long style)
{
    list.SetWindowStyleFlag(style);
#ifdef __WXGTK__
    PassToGtk(list, style);
#endif
    if (auto* store = dynamic_cast<StripedListStore*>(list.GetModel()))
        store->SetStriped((style & wxDV_ROW_LINES) != 0);
    list.Refresh();
}
