#pragma once

#include "core/ui/NotificationsWindow.h"
#include "gui/dialogs/StandInDialog.h"

// The window that lists the notifications, a modeless window; not built
// yet: it stays hidden.
class NotificationsDialog : public StandInDialog, public NotificationsWindow {
public:
    NotificationsDialog(wxWindow* parent, NotificationQueue& /*queue*/) : StandInDialog(parent, "Notifications") {}

    void DestroyWindow() override { Destroy(); }
};
