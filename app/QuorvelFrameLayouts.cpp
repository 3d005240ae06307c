// The saved layouts of the panes and tool bars: the items of View > Layout >
// Load, saving the current arrangement and managing the saved ones.

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/UserQuestions.h"
#include "gui/Bitmaps.h"
#include "gui/dialogs/LayoutsDialog.h"

namespace {

// A layout's name as a menu label: '&' is shown, not taken as a mnemonic,
// and a tab (pasted into the name) is shown as a space instead of starting
// a keyboard shortcut.
wxString LayoutLabel(const wxString& name)
{
    wxString label = name;
    label.Replace("&", "&&");
    label.Replace("\t", " ");
    return label;
}

}  // namespace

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

void QuorvelFrame::OnSaveLayout(wxCommandEvent& /*event*/)
{
    InterfaceManager* ui = InterfaceManager::Instance();
    if (!ui)
        return;
    // Taken as typed: the name is only ever a label and a key in the
    // settings file, which stores any text.
    const wxString name =
        UserQuestions::AskTextWithCurrent("Save the current layout as:", "Provide a layout name:", wxString());
    if (name.empty())
        return;
    for (const InterfaceManager::Layout& layout : ui->GetLayouts()) {
        if (layout.first == name) {
            wxMessageDialog refusal(this, "That Layout name already exists.", "Error: Layout Name Already Exists",
                                    wxOK | wxICON_ERROR);
            refusal.SetIcons(LoadMainIcon());
            refusal.ShowModal();
            return;
        }
    }
    ui->AddLayout(name, m_auiManager.SavePerspective());
    Manager::Instance()->GetConfigManager()->SetCurrentLayout(name);
    AppendLoadLayoutItem(name);
    SettingsFileParser::SaveSettings();
}

void QuorvelFrame::OnManageLayouts(wxCommandEvent& /*event*/)
{
    LayoutsDialog dialog(this);
    dialog.ShowModal();
}
