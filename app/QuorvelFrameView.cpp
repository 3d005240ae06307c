// The view settings, the keyboard accelerators, the View menu's check marks
// and the saved layouts of the panes.

#include <wx/accel.h>
#include <wx/dataview.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "app/ListStyle.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/ui/ViewSettings.h"

namespace {

// A layout's name as a menu label: '&' is shown, not taken as a mnemonic.
wxString LayoutLabel(const wxString& name)
{
    wxString label = name;
    label.Replace("&", "&&");
    return label;
}

}  // namespace

void QuorvelFrame::ApplyViewSettings()
{
    const ViewSettings view = ViewSettings::Read(*Manager::Instance()->GetConfigManager());

    SetWindowStyleFlag(wxDEFAULT_FRAME_STYLE | (view.alwaysOnTop ? wxSTAY_ON_TOP : 0));

    const long listStyle = wxDV_HORIZ_RULES | wxDV_VERT_RULES | (view.markOddEvenRows ? wxDV_ROW_LINES : 0);
    ApplyListStyle(*m_jobsList, listStyle);
    ApplyListStyle(*m_backupsList, listStyle);

    const std::pair<wxWindow*, bool> panes[] = {
        {m_jobsPanel, view.showJobsManager},
        {m_backupsPanel, view.showBackupsManager},
        {m_navigationPanel, view.showNavigation},
    };
    for (const auto& [window, shown] : panes) {
        m_auiManager.GetPane(window).Show(shown);
        m_auiManager.Update();
    }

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
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void QuorvelFrame::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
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
    for (const auto& [id, name] : m_layoutMenuIds) {
        if (wxMenuItem* item = m_menuLayoutLoad->FindItem(id))
            item->Check(name == current);
    }
}

void QuorvelFrame::SetUpLayoutMenu()
{
    InterfaceManager* ui = InterfaceManager::Instance();
    if (!ui)
        return;
    for (const InterfaceManager::Layout& layout : ui->GetLayouts())
        AppendLoadLayoutItem(layout.first);
}

void QuorvelFrame::AppendLoadLayoutItem(const wxString& name)
{
    const int id = wxWindow::NewControlId();
    m_layoutMenuIds.emplace_back(id, name);
    m_menuLayoutLoad->AppendCheckItem(id, LayoutLabel(name), wxString());
    Bind(wxEVT_MENU, &QuorvelFrame::OnLoadLayout, this, id);
}

void QuorvelFrame::ApplyCurrentLayout()
{
    InterfaceManager* ui = InterfaceManager::Instance();
    if (!ui)
        return;
    const wxString current = Manager::Instance()->GetConfigManager()->GetCurrentLayout();
    for (const InterfaceManager::Layout& layout : ui->GetLayouts()) {
        if (layout.first == current)
            ApplyLayout(layout.first, layout.second);
    }
}

void QuorvelFrame::ApplyLayout(const wxString& name, const wxString& perspective)
{
    Manager::Instance()->GetConfigManager()->SetCurrentLayout(name);
    m_auiManager.LoadPerspective(perspective, true);
    m_auiManager.Update();
}

void QuorvelFrame::OnLoadLayout(wxCommandEvent& event)
{
    InterfaceManager* ui = InterfaceManager::Instance();
    if (!ui)
        return;
    for (const auto& [id, name] : m_layoutMenuIds) {
        if (id != event.GetId())
            continue;
        for (const InterfaceManager::Layout& layout : ui->GetLayouts()) {
            if (layout.first == name) {
                ApplyLayout(layout.first, layout.second);
                return;
            }
        }
        return;
    }
}

void QuorvelFrame::RemoveLoadLayoutMenuItem(const wxString& label)
{
    for (auto entry = m_layoutMenuIds.begin(); entry != m_layoutMenuIds.end(); ++entry) {
        if (entry->second == label) {
            m_menuLayoutLoad->Destroy(entry->first);
            Unbind(wxEVT_MENU, &QuorvelFrame::OnLoadLayout, this, entry->first);
            m_layoutMenuIds.erase(entry);
            return;
        }
    }
}
