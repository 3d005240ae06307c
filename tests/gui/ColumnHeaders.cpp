/*
 * Finds a data view column's header button on the screen and the width it needs, through GTK
 * functions resolved by name with LookUpGtk. It then clicks that header with a simulated mouse and
 * reads a column's cells in the order the rows are shown. ClickHeader aims at the rectangle
 * HeaderOnScreen returns, then waits until the list reports the column as its sort column in the
 * expected order. ShownColumn maps each id from ShownItemIds back to a model row. Each function
 * resolves its GTK symbols once, into function-local statics.
 */
#include "ColumnHeaders.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "gui/GtkFunction.h"
#include "gui/ListRows.h"
#include "support/EventLoop.h"

namespace quorvel::test {

wxRect HeaderOnScreen(wxDataViewColumn& column)
{
    using Widget = void*;
    static const auto headerButton = LookUpGtk<Widget (*)(void*)>("gtk_tree_view_column_get_button");
    static const auto toplevelOf = LookUpGtk<Widget (*)(Widget)>("gtk_widget_get_toplevel");
    static const auto translate =
        LookUpGtk<int (*)(Widget, Widget, int, int, int*, int*)>("gtk_widget_translate_coordinates");
    static const auto windowOf = LookUpGtk<void* (*)(Widget)>("gtk_widget_get_window");
    static const auto originOf = LookUpGtk<int (*)(void*, int*, int*)>("gdk_window_get_origin");
    static const auto widthOf = LookUpGtk<int (*)(Widget)>("gtk_widget_get_allocated_width");
    static const auto heightOf = LookUpGtk<int (*)(Widget)>("gtk_widget_get_allocated_height");
    // A symbol that could not be resolved, or a column without a GTK handle, gives an empty
    // rectangle, which ClickHeader reports as a header that is not shown.
    if (!headerButton || !toplevelOf || !translate || !windowOf || !originOf || !widthOf || !heightOf ||
        !column.GetGtkHandle())
        return wxRect();
    const Widget button = headerButton(column.GetGtkHandle());
    const Widget toplevel = button ? toplevelOf(button) : nullptr;
    void* toplevelWindow = toplevel ? windowOf(toplevel) : nullptr;
    wxPoint inToplevel;
    wxPoint origin;
    // The button's top-left corner (0,0) is translated into the toplevel's coordinates; if the
    // translation fails, the rectangle stays empty.
    if (!toplevelWindow || !translate(button, toplevel, 0, 0, &inToplevel.x, &inToplevel.y))
        return wxRect();
    originOf(toplevelWindow, &origin.x, &origin.y);
    // The screen position is the toplevel window's origin plus the button's offset within it. For
    // example, origin (100,50) and offset (20,0) put the header at (120,50), with the button's
    // allocated size.
    return wxRect(origin + inToplevel, wxSize(widthOf(button), heightOf(button)));
}

int HeaderWidthNeeded(wxDataViewColumn& column)
{
    static const auto headerButton = LookUpGtk<void* (*)(void*)>("gtk_tree_view_column_get_button");
    static const auto preferredWidth = LookUpGtk<void (*)(void*, int*, int*)>("gtk_widget_get_preferred_width");
    void* button = headerButton && column.GetGtkHandle() ? headerButton(column.GetGtkHandle()) : nullptr;
    if (!button || !preferredWidth)
        return 0;
    int least = 0;
    int natural = 0;
    preferredWidth(button, &least, &natural);
    // Only the minimum of the two preferred widths is returned; the natural width is read and
    // discarded.
    return least;
}

void ClickHeader(wxDataViewListCtrl& list, wxDataViewColumn& column, bool ascending)
{
    const wxRect header = HeaderOnScreen(column);
    ASSERT_FALSE(header.IsEmpty()) << "the header of " << column.GetTitle() << " is not shown";
    wxUIActionSimulator mouse;
    // The pointer goes to the rectangle's centre: a header at (120,50) sized 80x24 is clicked at
    // (160,62).
    ASSERT_TRUE(mouse.MouseMove(header.GetPosition() + header.GetSize() / 2));
    ASSERT_TRUE(mouse.MouseClick());
    EXPECT_TRUE(RunEventLoopUntil([&] {
        return list.GetSortingColumn() == &column && column.IsSortOrderAscending() == ascending;
    })) << "a click on the header of " << column.GetTitle() << " did not sort the list "
        << (ascending ? "ascending" : "descending");
    DrainEventLoop();
}

std::vector<std::string> ShownColumn(wxDataViewListCtrl& list, unsigned column)
{
    std::vector<std::string> cells;
    for (void* id : ShownItemIds(list)) {
        const int row = list.ItemToRow(wxDataViewItem(id));
        // A shown item without a model row gives "?", so the result still has one entry per shown
        // item and its positions stay lined up.
        cells.push_back(row == wxNOT_FOUND ? "?" : list.GetTextValue(static_cast<unsigned>(row), column).utf8_string());
    }
    return cells;
}

}  // namespace quorvel::test
