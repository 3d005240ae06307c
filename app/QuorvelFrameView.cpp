// The view settings, the keyboard accelerators, the View menu's check marks
// and its commands that show and hide the panes, tool bars and status bar.

#include <wx/accel.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/ListStyle.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "core/ui/ViewSettings.h"

void QuorvelFrame::ApplyViewSettings()
{
    // The settings are read from the configuration on every call.
    const ViewSettings view = ViewSettings::Read(*Manager::Instance()->GetConfigManager());

    // The whole style is replaced, so turning off the setting also removes wxSTAY_ON_TOP.
    SetWindowStyleFlag(wxDEFAULT_FRAME_STYLE | (view.alwaysOnTop ? wxSTAY_ON_TOP : 0));

    // Both lists always get rules; the alternating row lines appear only when odd and even rows
    // are marked.
    const long listStyle = wxDV_HORIZ_RULES | wxDV_VERT_RULES | (view.markOddEvenRows ? wxDV_ROW_LINES : 0);
    ApplyListStyle(*m_jobsList, listStyle);
    ApplyListStyle(*m_backupsList, listStyle);

    const std::pair<wxWindow*, bool> panes[] = {
        {m_jobsPanel, view.showJobsManager},
        {m_backupsPanel, view.showBackupsManager},
        {m_navigationPanel, view.showNavigation},
    };
    // Panes are looked up by their window here, and Update applies each Show to the layout.
    for (const auto& [window, shown] : panes) {
        m_auiManager.GetPane(window).Show(shown);
        m_auiManager.Update();
    }

    // The status bar is not a docking pane: the frame shows or hides it.
    m_statusBar->Show(view.showStatusBar);
    // The panes' area changes with the bar.
    SendSizeEvent();

    const std::pair<wxWindow*, bool> toolbars[] = {
        {m_createToolbar, view.showCreateToolbar},
        {m_manageToolbar, view.showManageToolbar},
        {m_backupsToolbar, view.showBackupsToolbar},
    };
    for (const auto& [window, shown] : toolbars) {
        m_auiManager.GetPane(window).Show(shown);
        m_auiManager.Update();
    }
}

// Each entry is a modifier, a key and a command id. Delete maps to deleting the job, but the char
// hook bound in SetupAccelerators sees the key first.
std::vector<wxAcceleratorEntry> QuorvelFrame::AcceleratorEntries()
{
    const int ctrl = wxACCEL_CTRL;
    const int ctrlAlt = wxACCEL_CTRL | wxACCEL_ALT;
    const int ctrlShift = wxACCEL_CTRL | wxACCEL_SHIFT;
    return {
        {ctrl, 'N', ID_NEW_JOB},
        {ctrl, 'F', ID_CREATE_FULL_BACKUP},
        {ctrl, 'D', ID_CREATE_DIFFERENTIAL_BACKUP},
        {ctrl, 'I', ID_CREATE_INCREMENTAL_BACKUP},
        {ctrlAlt, 'F', ID_RESTORE_FULL_BACKUP},
        {ctrlAlt, 'I', ID_RESTORE_INCREMENTAL_BACKUP},
        {ctrlAlt, 'M', ID_RESTORE_MOST_RECENT_BACKUP},
        {ctrlAlt, 'S', ID_RESTORE_FILE},
        {ctrl, 'T', ID_MINIMIZE_TO_TRAY},
        {ctrlShift, 'E', ID_EXPORT_JOBS},
        {ctrlShift, 'I', ID_IMPORT_JOBS},
        {wxACCEL_NORMAL, WXK_F5, ID_REFRESH},
        {ctrl, 'E', ID_EDIT_JOB},
        {ctrlShift, 'D', ID_DUPLICATE_JOB},
        {ctrl, 'R', ID_RENAME_JOB},
        {wxACCEL_NORMAL, WXK_DELETE, ID_DELETE_JOB},
        {ctrlShift, 'R', ID_RUSH_BACKUP},
        {ctrl, 'L', ID_VIEW_LOGS},
        {ctrlAlt, 'E', ID_OPEN_DESTINATION},
        {ctrlAlt, 'O', ID_OPEN_SOURCE},
        {ctrl, 'S', ID_SETTINGS},
        {ctrl, WXK_F1, ID_USERS_GUIDE},
    };
}

void QuorvelFrame::SetupAccelerators()
{
    std::vector<wxAcceleratorEntry> entries = AcceleratorEntries();
    // The table is built from the vector's count and data while the vector is still alive.
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
    // Seen before the accelerators and the menu's "Del".
    Bind(wxEVT_CHAR_HOOK, &QuorvelFrame::OnDeleteKey, this);
}

void QuorvelFrame::OnDeleteKey(wxKeyEvent& event)
{
    const bool deleteKey = event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_NUMPAD_DELETE;
    wxWindow* focused = FindFocus();
    // Focus counts as held by a list when it is on the list itself or on any window inside it.
    const auto holds = [focused](wxWindow* list) { return focused == list || list->IsDescendant(focused); };
    // Skipping lets the key go on to the accelerator only for other keys, for keys with modifiers,
    // or while the jobs list holds the focus. Every other Delete press is consumed here.
    if (!deleteKey || event.GetModifiers() != wxMOD_NONE || holds(m_jobsList)) {
        event.Skip();
        return;
    }
    // A user who works among the backups, or anywhere but the jobs list,
    // never loses a job to the key.
    if (holds(m_backupsList))
        DeleteSelectedBackup();
}

void QuorvelFrame::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
    // Unlike ApplyViewSettings, this looks the panes up by name, so these names must match the
    // ones the panes were added under; "MainPanel" is the jobs pane.
    const std::pair<wxMenuItem*, const char*> paneItems[] = {
        {m_menuItemManageToolbar, "ManageToolbar"}, {m_menuItemCreateToolbar, "CreateToolbar"},
        {m_menuItemBackupsToolbar, "BackupsToolbar"}, {m_menuItemNavigateWindow, "Navigation"},
        {m_menuItemJobsWindow, "MainPanel"},         {m_menuItemBackupsWindow, "BackupsPanel"},
    };
    for (const auto& [item, paneName] : paneItems)
        item->Check(m_auiManager.GetPane(paneName).IsShown());

    m_menuItemShowStatusBar->Check(m_statusBar->IsShown());

    // Items are matched to layouts by their ids, not their labels.
    const wxString current = Manager::Instance()->GetConfigManager()->GetCurrentLayout();
    // Only the item whose layout name equals the current layout is checked, and all the others are
    // cleared. An id that is not in the menu is passed over.
    for (const auto& [id, name] : m_layoutMenuIds) {
        if (wxMenuItem* item = m_menuLayoutLoad->FindItem(id))
            item->Check(name == current);
    }

    UpdateHelpItems();
}

void QuorvelFrame::TogglePane(wxWindow* window)
{
    // A window that no manager handles is left as it is.
    wxAuiManager* manager = wxAuiManager::GetManager(window);
    if (!manager)
        return;
    wxAuiPaneInfo& pane = manager->GetPane(window);
    pane.Show(!pane.IsShown());
    manager->Update();
}

void QuorvelFrame::OnToggleNavigateWindow(wxCommandEvent& /*event*/)
{
    TogglePane(m_navigationPanel);
}

void QuorvelFrame::OnToggleJobsWindow(wxCommandEvent& /*event*/)
{
    TogglePane(m_jobsPanel);
}

void QuorvelFrame::OnToggleBackupsWindow(wxCommandEvent& /*event*/)
{
    TogglePane(m_backupsPanel);
}

void QuorvelFrame::OnToggleCreateToolbar(wxCommandEvent& /*event*/)
{
    TogglePane(m_createToolbar);
}

void QuorvelFrame::OnToggleManageToolbar(wxCommandEvent& /*event*/)
{
    TogglePane(m_manageToolbar);
}

void QuorvelFrame::OnToggleBackupsToolbar(wxCommandEvent& /*event*/)
{
    TogglePane(m_backupsToolbar);
}

void QuorvelFrame::OnShowStatusBar(wxCommandEvent& /*event*/)
{
    // The status bar has no pane of its own, so it is flipped through the frame.
    m_statusBar->Show(!m_statusBar->IsShown());
    // The frame gives the bar's room to the panes (or takes it back) only
    // when it is laid out anew.
    SendSizeEvent();
    // Runs after the size event so the panes are laid out in the area the bar leaves.
    m_auiManager.Update();
}
