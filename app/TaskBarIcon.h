#pragma once

#include <memory>

#include <wx/menu.h>
#include <wx/notifmsg.h>
#include <wx/taskbar.h>

#include "core/ui/Installed.h"
#include "core/ui/TrayIconView.h"

class QuorvelFrame;

// The program's icon in the desktop's notification area: a left click
// shows the main window; its menu offers About, Check for updates,
// Settings, Open and Exit. It installs itself as the program's tray icon
// (Installed<TrayIconView>) for its lifetime, making the InterfaceManager
// first when there is none. Owned by the main window, which deletes it when
// it goes; the icon does not keep the program running.
//
// GUI thread only.
class TaskBarIcon : public wxTaskBarIcon, public TrayIconView {
public:
    // The commands of the icon's menu.
    enum MenuId {
        ID_OPEN = 10001,
        ID_ABOUT = 10002,
        ID_SETTINGS = 10003,
        ID_CHECK_FOR_UPDATES = 10004,
        ID_EXIT = 10005,
    };

    // Not in the notification area until the first ShowTrayIcon.
    TaskBarIcon();
    ~TaskBarIcon() override;

    // The main window that the icon shows and closes; not owned (the main
    // window owns the icon).
    void SetMainFrame(QuorvelFrame* frame) { m_mainFrame = frame; }
    QuorvelFrame* GetMainFrame() const { return m_mainFrame; }

    // Shows the program's icon with the tooltip (adding it to the
    // notification area the first time).
    void ShowTrayIcon(const wxString& tooltip) override;
    // Shows a desktop notification with the title and text.
    void ShowBalloon(const wxString& title, const wxString& text) override;

    // Exit reaches the icon before the program's event filters do, which
    // drop the menus' commands while a command holds the input: it is a
    // close of the main window, put off until that command is done like the
    // window's own close button, never lost.
    bool ProcessEvent(wxEvent& event) override;

protected:
    wxMenu* CreatePopupMenu() override;

private:
    void OnMenuOpen(wxCommandEvent& event);
    void OnMenuAbout(wxCommandEvent& event);
    void OnMenuSettings(wxCommandEvent& event);
    void OnMenuCheckForUpdates(wxCommandEvent& event);
    void OnMenuExit(wxCommandEvent& event);
    void OnLeftButtonDown(wxTaskBarIconEvent& event);

    QuorvelFrame* m_mainFrame = nullptr;
    std::unique_ptr<wxNotificationMessage> m_balloon;
    Installed<TrayIconView> m_installation;

    wxDECLARE_EVENT_TABLE();
};
