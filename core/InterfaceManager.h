#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

#include "core/ui/NotificationsWindow.h"

class Job;
class LogWindow;
class MainWindowView;
class TrayIconView;

// Lets the rest of the program reach the windows: the main window (with its
// job list) and the tray icon, which install themselves (core/ui/), the log
// and notification windows, made by the installed WindowFactory, and the
// saved window layouts. Owns the log and notification windows it makes and
// destroys them when it goes. Removed and deleted by the main window when
// it goes; from then on the program has none, and the static operations do
// nothing. Every operation but SetJobStatus and SetTrayTooltip is called on
// the GUI thread.
class InterfaceManager {
public:
    // A saved window layout: its name and the docking manager's description
    // of the panes. Names need not be unique.
    using Layout = std::pair<wxString, wxString>;
    using LayoutList = std::vector<Layout>;

    InterfaceManager() = default;
    ~InterfaceManager();
    InterfaceManager(const InterfaceManager&) = delete;
    InterfaceManager& operator=(const InterfaceManager&) = delete;

    // The one instance, created and registered on first use. nullptr once
    // the main window has removed it (Manager::RemoveInterfaceManager): a
    // late call makes no new one.
    static InterfaceManager* Instance();
    // The live instance, or nullptr; never makes one.
    static InterfaceManager* Existing();

    static InterfaceManager* instance;

    // The installed main window and tray icon (Installed<MainWindowView>,
    // Installed<TrayIconView>) while an InterfaceManager lives; nullptr
    // before they are installed and once the InterfaceManager has been
    // removed. Never make an InterfaceManager. GUI thread only.
    static MainWindowView* MainFrame();
    static TrayIconView* TaskBarIcon();

    // A new hidden log window with the main window as parent, owned here.
    // nullptr when no WindowFactory is installed.
    LogWindow* CreateLogDialog(const wxString& title);
    // A new notifications window over `queue`, owned here; every call makes
    // a new one. nullptr when no WindowFactory is installed.
    NotificationsWindow* CreateNotificationsDialog(NotificationQueue& queue);

    // Shows the status word of `status` (0 "Enabled" to 5 "Warnings") in the
    // Status column of the row of the job titled `jobTitle`; any other value
    // does nothing. Callable from any thread: off the GUI thread the update
    // is handed over, in call order. An update that arrives when no
    // InterfaceManager or no main window exists does nothing.
    static void SetJobStatus(const wxString& jobTitle, int status);
    // The same for the row of `job` (the row showing its title).
    static void SetJobStatus(const Job& job, int status);

    // Shows the text as the tooltip of the notification-area icon. Callable
    // from any thread, handed over like SetJobStatus; does nothing when there
    // is no InterfaceManager or no icon.
    static void SetTrayTooltip(const wxString& tooltip);
    // Shows the text in the balloon of the notification-area icon, under
    // the program's title for notifications; does nothing when there is no
    // InterfaceManager or no icon.
    static void ShowTrayBalloon(const wxString& text);

    // Empties the job list and the status bar's fields 0 to 3.
    void ClearJobDetails();

    // Appends the layout unless its name or data is empty.
    void AddLayout(const wxString& name, const wxString& data);
    LayoutList GetLayouts() const { return layouts; }
    // Removes the last saved layout of that name together with every exact
    // copy of it, its "Load" menu item, and writes the settings file; true
    // then. An unknown name changes nothing and answers false.
    bool DeleteLayout(const wxString& name);

private:
    std::vector<LogWindow*> logDialogs;
    std::vector<NotificationsWindow*> notificationDialogs;
    LayoutList layouts;
};
