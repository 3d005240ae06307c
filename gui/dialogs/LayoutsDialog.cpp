/*
 * Lists the saved layouts' names and deletes the selected one after a Yes/No confirmation. Without
 * an InterfaceManager the list stays empty. A row is removed from the list only when DeleteLayout
 * reports success.
 */
#include "gui/dialogs/LayoutsDialog.h"

#include <wx/msgdlg.h>

#include "core/InterfaceManager.h"
#include "gui/DialogKeys.h"

LayoutsDialog::LayoutsDialog(wxWindow* parent)
    : LayoutsDialogBase(parent, wxID_ANY, "Manage Layouts", wxDefaultPosition, wxSize(336, 321))
{
    if (InterfaceManager* ui = InterfaceManager::Existing()) {
        for (const InterfaceManager::Layout& layout : ui->GetLayouts())
            layoutList->Append(layout.first);
    }
    FocusWhenShown(*this, layoutList);
    CloseOnEscape(*this);
}

void LayoutsDialog::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
    // Delete is enabled only while a non-empty name is selected.
    deleteButton->Enable(!layoutList->GetStringSelection().empty());
}

void LayoutsDialog::OnDelete(wxCommandEvent& /*event*/)
{
    wxMessageDialog question(this, "Do you want to delete the layout?", "Confirm", wxYES_NO);
    if (question.ShowModal() != wxID_YES)
        return;
    const int selected = layoutList->GetSelection();
    if (selected == wxNOT_FOUND)
        return;
    InterfaceManager* ui = InterfaceManager::Existing();
    // Without a manager, or when deletion fails, the name stays listed.
    if (ui && ui->DeleteLayout(layoutList->GetString(static_cast<unsigned>(selected))))
        layoutList->Delete(static_cast<unsigned>(selected));
}
