#include "core/InterfaceManager.h"

#include <algorithm>
#include <mutex>

#include "core/GuiThread.h"
#include "core/LogWindow.h"
#include "core/MainWindowView.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/TrayIconView.h"
#include "core/WindowFactory.h"
#include "jobs/Job.h"

InterfaceManager* InterfaceManager::instance = nullptr;

namespace {

WindowFactory* windowFactory = nullptr;

const char* const kStatusWords[] = {"Enabled", "Disabled", "Failed", "Running", "Scheduled", "Warnings"};
constexpr int kStatusCount = sizeof(kStatusWords) / sizeof(kStatusWords[0]);

// The registered instance, without creating one: a hand-off that arrives
// after the main window has removed it finds nothing.
InterfaceManager* CurrentInstance()
{
    Manager* registry = Manager::Instance();
    std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
    return InterfaceManager::instance;
}

void ShowJobStatus(const wxString& jobTitle, int status)
{
    InterfaceManager* ui = CurrentInstance();
    if (ui && ui->GetMainFrame())
        ui->GetMainFrame()->SetJobCellText(kStatusWords[status], jobTitle, MainWindowView::StatusColumn);
}

void ShowTrayTooltip(const wxString& tooltip)
{
    InterfaceManager* ui = CurrentInstance();
    if (ui && ui->GetTaskBarIcon())
        ui->GetTaskBarIcon()->ShowTrayIcon(tooltip);
}

}  // namespace

InterfaceManager* InterfaceManager::Instance()
{
    Manager* registry = Manager::Instance();
    std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
    if (!instance) {
        instance = new InterfaceManager;
        registry->AddInterfaceManager(instance);
    }
    return instance;
}

InterfaceManager::~InterfaceManager()
{
    for (LogWindow* window : logDialogs)
        window->DestroyWindow();
    for (NotificationsWindow* window : notificationDialogs)
        window->DestroyWindow();
}

void InterfaceManager::SetWindowFactory(WindowFactory* factory)
{
    windowFactory = factory;
}

LogWindow* InterfaceManager::CreateLogDialog(const wxString& title)
{
    LogWindow* window = windowFactory ? windowFactory->CreateLogWindow(mainFrame, title) : nullptr;
    if (window)
        logDialogs.push_back(window);
    return window;
}

NotificationsWindow* InterfaceManager::CreateNotificationsDialog(NotificationQueue& queue)
{
    NotificationsWindow* window =
        windowFactory ? windowFactory->CreateNotificationsWindow(mainFrame, queue) : nullptr;
    if (window)
        notificationDialogs.push_back(window);
    return window;
}

void InterfaceManager::SetJobStatus(const wxString& jobTitle, int status)
{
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

void InterfaceManager::ClearJobDetails()
{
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

void InterfaceManager::DeleteLayout(const wxString& name)
{
    const auto last = std::find_if(layouts.rbegin(), layouts.rend(),
                                   [&](const Layout& layout) { return layout.first == name; });
    if (last == layouts.rend() || last->second.empty())
        return;
    const Layout doomed = *last;
    layouts.erase(std::remove(layouts.begin(), layouts.end(), doomed), layouts.end());
    if (mainFrame)
        mainFrame->RemoveLoadLayoutMenuItem(name);
    SettingsFileParser::SaveSettings();
}
