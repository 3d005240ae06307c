#pragma once

// The notification-area icon as the code below the windows sees it. The icon
// installs itself with Installed<TrayIconView> for its lifetime. Code below
// the windows reaches it through InterfaceManager::TaskBarIcon(), which finds
// none once the InterfaceManager has been removed at shut-down.
//
// Threads: GUI thread only, every operation.

#include <wx/string.h>

#include "core/ui/Installed.h"

class TrayIconView {
public:
    // Shows the program's icon with the given tooltip.
    virtual void ShowTrayIcon(const wxString& tooltip) = 0;
    // Shows a passing message beside the icon.
    virtual void ShowBalloon(const wxString& title, const wxString& text) = 0;

protected:
    ~TrayIconView() = default;
};
