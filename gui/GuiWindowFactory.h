#pragma once

#include "core/ui/WindowFactory.h"

// Makes the program's real windows for the InterfaceManager: the live log
// windows and the notifications windows.
class GuiWindowFactory : public WindowFactory {
public:
    LogWindow* CreateLogWindow(MainWindowView* parent, const wxString& title) override;
    NotificationsWindow* CreateNotificationsWindow(MainWindowView* parent, NotificationQueue& queue) override;
};
