#include "gui/GuiWindowFactory.h"

#include <wx/window.h>

#include "core/ui/MainWindowView.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/NotificationsDialog.h"

LogWindow* GuiWindowFactory::CreateLogWindow(MainWindowView* parent, const wxString& title)
{
    // The main window is a wx window as well as a MainWindowView.
    return new LogDialog(dynamic_cast<wxWindow*>(parent), title);
}

NotificationsWindow* GuiWindowFactory::CreateNotificationsWindow(MainWindowView* parent, NotificationQueue& queue)
{
    return new NotificationsDialog(dynamic_cast<wxWindow*>(parent), queue);
}
