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

// Sets the grid lines, and has the rows drawn again: the toolkit's refresh
// of the control does not reach the tree view's rows, so a change of the
// stripes alone was shown only when the rows were next drawn for another
// reason.
void PassToGtk(wxDataViewCtrl& list, long style)
{
    using QueueDraw = void (*)(void* widget);
    static const SetGridLines setGridLines = LookUpGtk<SetGridLines>("gtk_tree_view_set_grid_lines");
    static const QueueDraw queueDraw = LookUpGtk<QueueDraw>("gtk_widget_queue_draw");
    void* treeView = list.GtkGetTreeView();
    if (!treeView)
        return;
    if (setGridLines)
        setGridLines(treeView, GridLinesOf(style));
    if (queueDraw)
        queueDraw(treeView);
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
