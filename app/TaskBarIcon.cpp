#include "app/TaskBarIcon.h"

#include <wx/artprov.h>
#include <wx/log.h>

#include "app/QuorvelFrame.h"
#include "core/InterfaceManager.h"
#include "core/ui/NotificationBody.h"
#include "gui/Bitmaps.h"
#include "gui/NotificationServer.h"

wxBEGIN_EVENT_TABLE(TaskBarIcon, wxTaskBarIcon)
    EVT_MENU(TaskBarIcon::ID_ABOUT, TaskBarIcon::OnMenuAbout)
    EVT_MENU(TaskBarIcon::ID_SETTINGS, TaskBarIcon::OnMenuSettings)
    EVT_MENU(TaskBarIcon::ID_CHECK_FOR_UPDATES, TaskBarIcon::OnMenuCheckForUpdates)
    EVT_MENU(TaskBarIcon::ID_OPEN, TaskBarIcon::OnMenuOpen)
    EVT_TASKBAR_LEFT_DOWN(TaskBarIcon::OnLeftButtonDown)
wxEND_EVENT_TABLE()

TaskBarIcon::TaskBarIcon()
{
    InterfaceManager::Instance();
    m_installation = Installed<TrayIconView>(*this);
}

TaskBarIcon::~TaskBarIcon()
{
    m_installation.Uninstall();
}

void TaskBarIcon::ShowTrayIcon(const wxString& tooltip)
{
    // Without the program's icon files the toolkit's own picture stands in,
    // so that the way back to the main window is still there.
    const wxIconBundle icons = LoadMainIcon();
    SetIcon(icons.IsEmpty() ? wxArtProvider::GetBitmapBundle(wxART_HARDDISK, wxART_OTHER)
                            : wxBitmapBundle::FromIconBundle(icons),
            tooltip);
}

void TaskBarIcon::ShowBalloon(const wxString& title, const wxString& text)
{
    // Without a notification service the message is not shown, and nothing
    // else is said about it.
    wxLogNull quiet;
    const wxString body = NotificationBody(text, NotificationServerReadsBodyMarkup());
    m_balloon = std::make_unique<wxNotificationMessage>(title, body);
    m_balloon->SetFlags(wxICON_INFORMATION);
    m_balloon->Show();
}

wxMenu* TaskBarIcon::CreatePopupMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_ABOUT, "&About");
    menu->Append(ID_CHECK_FOR_UPDATES, "Check for updates");
    menu->Append(ID_SETTINGS, "&Settings");
    menu->Append(ID_OPEN, "&Open Quorvel");
    menu->AppendSeparator();
    menu->Append(ID_EXIT, "E&xit");
    return menu;
}

void TaskBarIcon::OnMenuOpen(wxCommandEvent&)
{
    if (m_mainFrame && !m_mainFrame->IsShown())
        m_mainFrame->Show();
}

void TaskBarIcon::OnMenuAbout(wxCommandEvent&)
{
    if (m_mainFrame)
        m_mainFrame->ShowAbout();
}

void TaskBarIcon::OnMenuSettings(wxCommandEvent&)
{
    if (m_mainFrame)
        m_mainFrame->ShowSettings();
}

void TaskBarIcon::OnMenuCheckForUpdates(wxCommandEvent&)
{
    // The system's package manager brings the program's updates.
}

bool TaskBarIcon::ProcessEvent(wxEvent& event)
{
    if (event.GetEventType() == wxEVT_MENU && event.GetId() == ID_EXIT) {
        wxCommandEvent& exit = static_cast<wxCommandEvent&>(event);
        OnMenuExit(exit);
        return true;
    }
    return wxTaskBarIcon::ProcessEvent(event);
}

void TaskBarIcon::OnMenuExit(wxCommandEvent&)
{
    // Refused by the main window while backups run.
    if (m_mainFrame)
        m_mainFrame->Close(true);
}

void TaskBarIcon::OnLeftButtonDown(wxTaskBarIconEvent&)
{
    if (m_mainFrame)
        m_mainFrame->Show();
}
