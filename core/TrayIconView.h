#pragma once

// The notification-area icon as the code below the windows sees it. The icon
// records itself in the InterfaceManager when it is made. GUI thread only.

#include <wx/string.h>

class TrayIconView {
public:
    // Shows the program's icon with the given tooltip.
    virtual void ShowTrayIcon(const wxString& tooltip) = 0;
    // Shows a passing message beside the icon.
    virtual void ShowBalloon(const wxString& title, const wxString& text) = 0;

protected:
    ~TrayIconView() = default;
};
