#include "gui/ListMenuKeys.h"

bool AskedByKeyboard(const wxContextMenuEvent& event)
{
    return event.GetPosition() == wxDefaultPosition;
}

wxPoint RowMenuPoint(wxDataViewCtrl& list, const wxDataViewItem& item)
{
    list.EnsureVisible(item);
    const wxRect row = list.GetItemRect(item);
    return row.GetBottomLeft();
}

void OpenRowMenusFromKeyboard(wxDataViewCtrl& list)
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
