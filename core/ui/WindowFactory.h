#pragma once

// Makes the windows that the InterfaceManager owns. The program's windows
// install one with Installed<WindowFactory> at start-up; without one no
// window is made.
//
// Threads: GUI thread only.

#include <wx/string.h>

#include "core/ui/Installed.h"
#include "core/ui/NotificationsWindow.h"

class LogWindow;
class MainWindowView;

class WindowFactory {
public:
    // A new, hidden log window titled `title`, child of `parent` (the main
    // window, or none yet). Returns nullptr when none could be made.
    virtual LogWindow* CreateLogWindow(MainWindowView* parent, const wxString& title) = 0;

    // A new notifications window, child of `parent`, that lists `queue`.
    // Returns nullptr when none could be made.
    virtual NotificationsWindow* CreateNotificationsWindow(MainWindowView* parent,
                                                           NotificationQueue& queue) = 0;

protected:
    ~WindowFactory() = default;
};
