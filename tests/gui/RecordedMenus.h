#pragma once

// Context menus recorded instead of shown: a shown menu holds the keyboard
// and the test until it is closed.

#include <vector>

#include <wx/dataview.h>
#include <wx/menu.h>

namespace quorvel::test {

// A menu that popped up: its items' labels and where it opened, in the
// client coordinates of the window that popped it up.
struct RecordedMenu {
    std::vector<wxString> items;
    wxPoint at;
};

// A window of the program whose context menus are recorded.
template <class Window>
class MenusRecorded : public Window {
public:
    using Window::Window;

    std::vector<RecordedMenu> menus;

protected:
    bool DoPopupMenu(wxMenu* menu, int x, int y) override
    {
        RecordedMenu recorded{{}, wxPoint(x, y)};
        for (const wxMenuItem* item : menu->GetMenuItems())
            recorded.items.push_back(item->GetItemLabelText());
        menus.push_back(recorded);
        return true;
    }
};

// Where the row of `list` lies in the client coordinates of `window`.
inline wxRect RowIn(const wxWindow& window, const wxDataViewListCtrl& list, int row)
{
    const wxRect inList = list.GetItemRect(list.RowToItem(row));
    return wxRect(window.ScreenToClient(list.ClientToScreen(inList.GetPosition())), inList.GetSize());
}

}  // namespace quorvel::test
