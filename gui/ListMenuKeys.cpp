/*
 * Turns a keyboard request for a list's context menu into the row event that a right click sends,
 * placed at the selected row.
 */
#include "gui/ListMenuKeys.h"

#include "gui/ListRows.h"

bool AskedByKeyboard(const wxContextMenuEvent& event)
{
    return event.GetPosition() == wxDefaultPosition;
}

wxPoint RowMenuPoint(wxDataViewListCtrl& list, const wxDataViewItem& item)
{
    const int row = list.ItemToRow(item);
    if (row >= 0)
        BringRowIntoSightAtOnce(list, static_cast<unsigned>(row));
    const wxRect shown = list.GetItemRect(item);
    // An empty rectangle means the row is still not shown.
    return shown.IsEmpty() ? wxPoint(0, 0) : shown.GetBottomLeft();
}

void OpenRowMenusFromKeyboard(wxDataViewListCtrl& list)
{
    list.Bind(wxEVT_CONTEXT_MENU, [&list](wxContextMenuEvent& event) {
        if (!AskedByKeyboard(event)) {
            event.Skip();
            return;
        }
        const wxDataViewItem selected = list.GetSelection();
        wxDataViewEvent rowMenu(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &list, selected);
        const wxPoint at = selected.IsOk() ? RowMenuPoint(list, selected) : wxPoint(0, 0);
        rowMenu.SetPosition(at.x, at.y);
        list.ProcessWindowEvent(rowMenu);
    });
}
