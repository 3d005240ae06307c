#pragma once

// The window that lists the notifications, as the code below the windows
// sees it. Made by the installed WindowFactory and owned by the
// InterfaceManager; it is not installed itself.
//
// Threads: GUI thread only.

#include <deque>

#include <wx/string.h>

// The notification texts, oldest first.
using NotificationQueue = std::deque<wxString>;

class NotificationsWindow {
public:
    // Shows the window modeless and raises it.
    virtual void ShowWindow() = 0;
    // Destroys the window the GUI library's deferred way; the object must not
    // be used afterwards.
    virtual void DestroyWindow() = 0;

protected:
    ~NotificationsWindow() = default;
};
