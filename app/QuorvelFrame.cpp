#include "app/QuorvelFrame.h"

#include <vector>

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/taskbar.h>

#include "app/MainWindowRequests.h"
#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "engine/BackupEngine.h"
#include "gui/Bitmaps.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/ColumnSettingsDialog.h"
#include "gui/dialogs/SettingsDialog.h"
#include "jobs/JobManager.h"
#include "jobs/RequestPump.h"

namespace {

// The main window while it lives; GUI thread only.
QuorvelFrame* liveFrame = nullptr;

}  // namespace

QuorvelFrame::QuorvelFrame()
    : AppFrame(nullptr, wxID_ANY, "Quorvel", wxDefaultPosition, wxSize(881, 439)),
      m_messagesInstalled(m_messages),
      m_windowFactoryInstalled(m_windowFactory),
      m_jobEditorInstalled(m_jobEditor),
      m_jobsExchangeInstalled(m_jobsExchangeDialogs),
      m_requests(new MainWindowRequests),
      m_requestPump(new RequestPump(*Manager::Instance()->GetBackupEngine(), *m_requests))
{
    InitFrameContents();
    SetupAccelerators();
    m_mainWindowInstalled = Installed<MainWindowView>(*this);
    InterfaceManager::Instance();
    liveFrame = this;
}

QuorvelFrame::~QuorvelFrame()
{
    liveFrame = nullptr;
    CloseOtherWindows();
    SaveWindowSettings();
    SettingsFileParser::SaveSettings();
    // The log and notification windows go with the InterfaceManager; from
    // now on nothing reaches this window through it, and none is made again.
    delete Manager::Instance()->RemoveInterfaceManager();
    m_mainWindowInstalled.Uninstall();
    DeleteTrayIcon();
    m_layoutMenuIds.clear();
}

void QuorvelFrame::CloseOtherWindows()
{
    // Closing changes the list of windows.
    std::vector<wxWindow*> others;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window != this && !window->GetParent() && !window->IsBeingDeleted() &&
            !wxTheApp->IsScheduledForDestruction(window))
            others.push_back(window);
    }
    for (wxWindow* window : others)
        window->Close();
}

QuorvelFrame* QuorvelFrame::Live()
{
    return liveFrame;
}

void QuorvelFrame::CallOnLiveFrame(std::function<void(QuorvelFrame&)> call)
{
    PostToGuiThread([call = std::move(call)] {
        if (QuorvelFrame* frame = Live())
            call(*frame);
    });
}

void QuorvelFrame::OnCloseWindow(wxCloseEvent& event)
{
    // A request that came before the close (held while a command ran, or
    // not yet taken by the request timer) is not lost with the window.
    ServeRequestsBeforeClosing();
    const size_t running = Manager::Instance()->GetBackupEngine()->GetActiveOperationCount();
    if (running == 0) {
        Destroy();
        return;
    }
    if (event.CanVeto())
        event.Veto();
    wxMessageDialog refusal(this,
                            wxString::Format("There are currently %d backup operation(s) active.\nEither wait for "
                                             "their completion or cancel them.",
                                             static_cast<int>(running)),
                            "Quorvel", wxOK | wxICON_WARNING);
    refusal.SetIcons(LoadMainIcon());
    refusal.ShowModal();
}

void QuorvelFrame::OnExit(wxCommandEvent& /*event*/)
{
    Close();
}

// Without a notification area nothing could bring a hidden window back: the
// window is minimised instead.
void QuorvelFrame::OnMinimizeToTray(wxCommandEvent& /*event*/)
{
    if (wxTaskBarIcon::IsAvailable())
        Hide();
    else
        Iconize(true);
}

void QuorvelFrame::OnManageColumns(wxCommandEvent& /*event*/)
{
    ColumnSettingsDialog dialog(this);
    dialog.ShowModal();
    ApplyColumnVisibility();
}

void QuorvelFrame::OnExportJobs(wxCommandEvent& /*event*/)
{
    Manager::Instance()->GetJobManager()->ExportJobs();
}

void QuorvelFrame::OnImportJobs(wxCommandEvent& /*event*/)
{
    Manager::Instance()->GetJobManager()->ImportJobs();
}

void QuorvelFrame::ShowSettings()
{
    SettingsDialog dialog(this);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    ApplyViewSettings();
    SettingsFileParser::SaveSettings();
}

void QuorvelFrame::ShowAbout()
{
    AboutDialog dialog(this);
    dialog.ShowModal();
}

void QuorvelFrame::ShowNotifications()
{
    Manager::Instance()->GetLogger()->ShowNotifications();
}

void QuorvelFrame::SetCataloguesLoading(bool loading)
{
    m_requestPump->HoldSnapshotViews(loading);
}
