#pragma once

// The Menu key and Shift+F10 ask for the context menu of the control that
// has the keyboard. The toolkit reports them to a data view list as a
// context-menu event without a position, never as the row event that a
// right click brings, so a list's menu opens from the keyboard only through
// these helpers: the menu of the selected row, placed at that row.

#include <wx/dataview.h>

// True when the keyboard, not the mouse, asked for the menu.
bool AskedByKeyboard(const wxContextMenuEvent& event);

// Where the menu of `item`'s row opens, in the list's client coordinates:
// at the row's bottom left corner, below the row, the list scrolled first so
// that it shows the row (the list's top left corner if it still does not).
wxPoint RowMenuPoint(wxDataViewListCtrl& list, const wxDataViewItem& item);

// Makes the Menu key and Shift+F10 in `list` send it the row event that a
// right click on its selected row sends, at that row; without a selected
// row, the event of a right click beside the rows, at the list's top left
// corner.
void OpenRowMenusFromKeyboard(wxDataViewListCtrl& list);
