#include "gui/FramePaneManager.h"

#include <wx/aui/floatpane.h>

namespace {

// A floating pane's window that does not show while the window it belongs
// to is hidden, whoever asks: the manager shows its floating panes again on
// every layout.
class FollowingFloatingFrame : public wxAuiFloatingFrame {
public:
    FollowingFloatingFrame(wxWindow* parent, wxAuiManager* manager, const wxAuiPaneInfo& pane)
        : wxAuiFloatingFrame(parent, manager, pane)
    {
    }

    bool Show(bool show = true) override
    {
        return wxAuiFloatingFrame::Show(show && GetParent() && GetParent()->IsShown());
    }
};

}  // namespace

FramePaneManager::FramePaneManager()
{
    // The manager handles its managed window's events before the window.
    Bind(wxEVT_SHOW, &FramePaneManager::OnManagedWindowShown, this);
}

wxAuiFloatingFrame* FramePaneManager::CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane)
{
    return new FollowingFloatingFrame(parent, this, pane);
}

void FramePaneManager::OnManagedWindowShown(wxShowEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != GetManagedWindow())
        return;
    wxAuiPaneInfoArray& panes = GetAllPanes();
    for (size_t index = 0; index < panes.GetCount(); ++index) {
        const wxAuiPaneInfo& pane = panes.Item(index);
        if (pane.IsFloating() && pane.frame)
            pane.frame->Show(event.IsShown() && pane.IsShown());
    }
}
