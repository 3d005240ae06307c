#pragma once

// The real main window for tests of its context menus and backup commands:
// a right click sent where the toolkit sends it, the menu that would pop up
// recorded instead of shown, and the item a user would choose sent as its
// command.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/menuitem.h>

#include "app/QuorvelFrame.h"
#include "core/ui/PopupMenus.h"
#include "support/EventLoop.h"

namespace quorvel::test {

// One line per item, submenus indented: "Label #id", then " +picture" when
// the item shows a picture.
inline void RenderMenu(const wxMenu& menu, const std::string& indent, std::vector<std::string>& lines)
{
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        std::string line = indent + item->GetItemLabelText().ToStdString();
        if (!item->IsSubMenu())
            line += " #" + std::to_string(item->GetId());
        if (item->GetBitmap().IsOk())
            line += " +picture";
        lines.push_back(line);
        if (item->IsSubMenu())
            RenderMenu(*item->GetSubMenu(), indent + "  ", lines);
    }
}

// The same lines for the menu a description asks for.
inline void RenderDescription(const PopupMenuDescription& menu, const std::string& indent,
                              std::vector<std::string>& lines)
{
    for (const PopupMenuItem& item : menu) {
        std::string line = indent + item.label.ToStdString();
        if (item.submenu.empty())
            line += " #" + std::to_string(item.id);
        if (!item.picture.empty())
            line += " +picture";
        lines.push_back(line);
        RenderDescription(item.submenu, indent + "  ", lines);
    }
}

inline std::vector<std::string> Rendered(const PopupMenuDescription& menu)
{
    std::vector<std::string> lines;
    RenderDescription(menu, "", lines);
    return lines;
}

class PopupFrame : public QuorvelFrame {
public:
    using AppFrame::m_backupsList;
    using AppFrame::m_jobsList;
    using AppFrame::m_backupsToolbar;
    using AppFrame::m_toolDeleteBackup;
    using AppFrame::m_toolEditBackupNote;
    using AppFrame::m_toolRestoreBackup;

    // The id of an Edit menu item, by its label.
    int EditMenuItem(const wxString& label) const
    {
        const int id = GetMenuBar()->FindMenuItem("Edit", label);
        EXPECT_NE(id, wxNOT_FOUND) << label;
        return id;
    }

    // The menus popped up so far, each as its lines, and where each popped
    // up in the window.
    std::vector<std::vector<std::string>> popups;
    std::vector<wxPoint> popupPlaces;

    // The item to choose in each menu that pops up from now on (0: none).
    void ChooseInMenus(int item) { chosen = item; }

    // A right click on the row (-1: beside the rows) of the list, as the
    // toolkit reports it; the item `choose` (0: none) of the menu that pops
    // up is then chosen.
    void RightClick(wxDataViewListCtrl* list, int row, int choose = 0)
    {
        chosen = choose;
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, list,
                              row < 0 ? wxDataViewItem() : list->RowToItem(row));
        event.SetPosition(5, 5);
        InLoop([&] { list->ProcessWindowEvent(event); });
        chosen = 0;
    }
    void RightClickColumnHeader()
    {
        wxDataViewEvent event(wxEVT_DATAVIEW_COLUMN_HEADER_RIGHT_CLICK, m_jobsList, m_jobsList->GetColumn(0));
        InLoop([&] { m_jobsList->ProcessWindowEvent(event); });
    }
    // Selects the row (-1: none) of the list as a click would.
    void Select(wxDataViewListCtrl* list, int row)
    {
        if (row < 0)
            list->UnselectAll();
        else
            list->SelectRow(static_cast<unsigned>(row));
        wxDataViewEvent event(wxEVT_DATAVIEW_SELECTION_CHANGED, list,
                              row < 0 ? wxDataViewItem() : list->RowToItem(row));
        list->ProcessWindowEvent(event);
    }
    void DoubleClick(wxDataViewListCtrl* list, int row)
    {
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, list, list->RowToItem(row));
        InLoop([&] { list->ProcessWindowEvent(event); });
    }
    // A menu item's or a tool's command, sent where the toolkit sends it.
    void Command(wxEvtHandler* to, int id)
    {
        InLoop([&] {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(to);
            to->ProcessEvent(command);
        });
    }

protected:
    void PopupMenuAt(wxMenu& menu, const wxPoint& position) override
    {
        std::vector<std::string> lines;
        RenderMenu(menu, "", lines);
        popups.push_back(lines);
        popupPlaces.push_back(position);
        if (chosen == 0)
            return;
        // As a chosen item's command reaches the window after the menu
        // closed.
        wxCommandEvent command(wxEVT_MENU, chosen);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
    }

private:
    // Carried out inside a running event loop, as the program's events are.
    template <class F>
    void InLoop(F&& action)
    {
        bool done = false;
        CallAfter([&] {
            action();
            done = true;
        });
        EXPECT_TRUE(RunEventLoopUntil([&] { return done; }));
    }

    int chosen = 0;
};

}  // namespace quorvel::test
