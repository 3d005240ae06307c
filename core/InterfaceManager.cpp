/*
 * Reaches the main window, tray icon, log and notification windows and saved layouts through one
 * InterfaceManager registered with the Manager. The static accessors check the registered instance
 * before returning an installed view, so they yield nullptr once it is removed. Status and tooltip
 * updates copy their text and go through RunOnGuiThread, so worker threads may call them and the
 * updates keep their order. Windows made here are tracked in two vectors and destroyed with the
 * instance.
 */
#include "core/InterfaceManager.h"

#include <algorithm>
#include <mutex>

#include "core/GuiThread.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/LogWindow.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/TrayIconView.h"
#include "core/ui/WindowFactory.h"
#include "jobs/Job.h"

InterfaceManager* InterfaceManager::instance = nullptr;

namespace {

// Indexed by the status value: 0 is "Enabled" and 5 is "Warnings"; kStatusCount (6) bounds the
// check in SetJobStatus.
const char* const kStatusWords[] = {"Enabled", "Disabled", "Failed", "Running", "Scheduled", "Warnings"};
constexpr int kStatusCount = sizeof(kStatusWords) / sizeof(kStatusWords[0]);

// Looked up when the hand-off arrives: one that arrives after the main
// window has removed the InterfaceManager finds nothing.
void ShowJobStatus(const wxString& jobTitle, int status)
{
    if (MainWindowView* window = InterfaceManager::MainFrame())
        window->SetJobCellText(kStatusWords[status], jobTitle, MainWindowView::StatusColumn);
}

void ShowTrayTooltip(const wxString& tooltip)
{
    if (TrayIconView* icon = InterfaceManager::TaskBarIcon())
        icon->ShowTrayIcon(tooltip);
}

}  // namespace

InterfaceManager* InterfaceManager::Instance()
{
    return Manager::Instance()->GetInterfaceManager();
}

InterfaceManager* InterfaceManager::Existing()
{
    Manager* registry = Manager::Instance();
    // Because the mutex is recursive, a thread that already holds the registry lock can read
    // instance without deadlock.
    std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
    return instance;
}

MainWindowView* InterfaceManager::MainFrame()
{
    return Existing() ? Installed<MainWindowView>::Current() : nullptr;
}

TrayIconView* InterfaceManager::TaskBarIcon()
{
    return Existing() ? Installed<TrayIconView>::Current() : nullptr;
}

InterfaceManager::~InterfaceManager()
{
    // Every window in either vector is destroyed here; the vectors are only appended to, so each
    // window made here lives until the instance goes.
    for (LogWindow* window : logDialogs)
        window->DestroyWindow();
    for (NotificationsWindow* window : notificationDialogs)
        window->DestroyWindow();
}

LogWindow* InterfaceManager::CreateLogDialog(const wxString& title)
{
    WindowFactory* factory = Installed<WindowFactory>::Current();
    LogWindow* window = factory ? factory->CreateLogWindow(Installed<MainWindowView>::Current(), title) : nullptr;
    if (window)
        logDialogs.push_back(window);
    return window;
}

NotificationsWindow* InterfaceManager::CreateNotificationsDialog(NotificationQueue& queue)
{
    WindowFactory* factory = Installed<WindowFactory>::Current();
    NotificationsWindow* window =
        factory ? factory->CreateNotificationsWindow(Installed<MainWindowView>::Current(), queue) : nullptr;
    if (window)
        notificationDialogs.push_back(window);
    return window;
}

void InterfaceManager::SetJobStatus(const wxString& jobTitle, int status)
{
    // A status of 6 or -1 does nothing, so kStatusWords is never indexed out of range.
    if (status < 0 || status >= kStatusCount)
        return;
    // A deep copy of the title: the caller's text may change or go once
    // this returns.
    RunOnGuiThread([title = jobTitle.Clone(), status] { ShowJobStatus(title, status); });
}

void InterfaceManager::SetJobStatus(const Job& job, int status)
{
    SetJobStatus(job.GetTitle(), status);
}

void InterfaceManager::SetTrayTooltip(const wxString& tooltip)
{
    RunOnGuiThread([text = tooltip.Clone()] { ShowTrayTooltip(text); });
}

void InterfaceManager::ShowTrayBalloon(const wxString& text)
{
    if (TrayIconView* icon = TaskBarIcon())
        icon->ShowBalloon("Quorvel notification...", text);
}

void InterfaceManager::ClearJobDetails()
{
    MainWindowView* mainFrame = Installed<MainWindowView>::Current();
    if (!mainFrame)
        return;
    mainFrame->ClearJobList();
    for (int field = 0; field < 4; ++field)
        mainFrame->SetStatusBarText(wxString(), field);
}

void InterfaceManager::AddLayout(const wxString& name, const wxString& data)
{
    if (name.empty() || data.empty())
        return;
    layouts.emplace_back(name, data);
}

bool InterfaceManager::DeleteLayout(const wxString& name)
{
    // Searches from the back for the last layout with that name. With (A,x), (A,y), (A,y) it finds
    // (A,y), and the erase below removes both (A,y) entries and keeps (A,x).
    const auto last = std::find_if(layouts.rbegin(), layouts.rend(),
                                   [&](const Layout& layout) { return layout.first == name; });
    if (last == layouts.rend() || last->second.empty())
        return false;
    // Copied first, because remove shifts elements underneath any reference into the vector.
    const Layout doomed = *last;
    layouts.erase(std::remove(layouts.begin(), layouts.end(), doomed), layouts.end());
    if (MainWindowView* mainFrame = Installed<MainWindowView>::Current())
        mainFrame->RemoveLoadLayoutMenuItem(name);
    // The settings file is written only when something was removed.
    SettingsFileParser::SaveSettings();
    return true;
}
