#pragma once

#include <wx/aui/framemanager.h>

// The pane manager of the main window. A floating pane lives in a window of
// its own, which the toolkit leaves on the desktop when the main window is
// hidden: here a floating pane is shown only while the main window is
// shown, and hides and shows with it.
class FramePaneManager : public wxAuiManager {
public:
    FramePaneManager();

protected:
    wxAuiFloatingFrame* CreateFloatingFrame(wxWindow* parent, const wxAuiPaneInfo& pane) override;

private:
    // The managed window was shown or hidden: its floating panes follow.
    void OnManagedWindowShown(wxShowEvent& event);
};
