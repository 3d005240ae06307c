#include "app/ListStyle.h"

#include <wx/dataview.h>

#ifdef __WXGTK__
#include <dlfcn.h>
#endif

namespace {

#ifdef __WXGTK__
// GTK is loaded by the toolkit; its two setters are looked up at run time
// so that building needs no GTK headers.
using SetGridLines = void (*)(void* treeView, int gridLines);
using SetRulesHint = void (*)(void* treeView, int striped);

template <class Function>
Function LookUp(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// GtkTreeViewGridLines: none 0, horizontal 1, vertical 2, both 3.
int GridLinesOf(long style)
{
    return ((style & wxDV_HORIZ_RULES) ? 1 : 0) | ((style & wxDV_VERT_RULES) ? 2 : 0);
}

void PassToGtk(wxDataViewCtrl& list, long style)
{
    static const SetGridLines setGridLines = LookUp<SetGridLines>("gtk_tree_view_set_grid_lines");
    static const SetRulesHint setRulesHint = LookUp<SetRulesHint>("gtk_tree_view_set_rules_hint");
    void* treeView = list.GtkGetTreeView();
    if (!treeView)
        return;
    if (setGridLines)
        setGridLines(treeView, GridLinesOf(style));
    if (setRulesHint)
        setRulesHint(treeView, (style & wxDV_ROW_LINES) ? 1 : 0);
}
#endif

}  // namespace

void ApplyListStyle(wxDataViewCtrl& list, long style)
{
    list.SetWindowStyleFlag(style);
#ifdef __WXGTK__
    PassToGtk(list, style);
#endif
    list.Refresh();
}
