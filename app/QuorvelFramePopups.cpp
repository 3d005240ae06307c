// The main window's context menus: a right click on a job's row offers the
// commands on that job, one beside the rows the commands on the whole list,
// one on a backup's row the commands on that backup; the Menu key and
// Shift+F10 open the menu of the selected row, at that row. Their items are
// bound once to the handlers below, most of which call JobManager.

#include <memory>

#include <wx/aui/framemanager.h>
#include <wx/dataview.h>
#include <wx/menu.h>

#include "app/QuorvelFrame.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "gui/Bitmaps.h"
#include "gui/ListMenuKeys.h"
#include "gui/dialogs/ColumnSettingsDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "jobs/Job.h"
#include "jobs/JobFolders.h"
#include "jobs/JobManager.h"

namespace {

wxMenu* MakeMenu(const PopupMenuDescription& description)
{
    auto* menu = new wxMenu;
    for (const PopupMenuItem& item : description) {
        wxMenuItem* entry = item.submenu.empty()
                                ? new wxMenuItem(menu, item.id, item.label, wxEmptyString)
                                : new wxMenuItem(menu, wxID_ANY, item.label, wxEmptyString, wxITEM_NORMAL,
                                                 MakeMenu(item.submenu));
        if (!item.picture.empty())
            entry->SetBitmap(LoadResourceBitmap(item.picture));
        menu->Append(entry);
    }
    return menu;
}

// A list's event position in the frame's client coordinates; an event
// without a position pops the menu up at the mouse.
wxPoint FramePosition(wxWindow& frame, wxWindow& list, const wxPoint& position)
{
    if (position == wxDefaultPosition)
        return position;
    return frame.ScreenToClient(list.ClientToScreen(position));
}

}  // namespace

void QuorvelFrame::PopupMenuAt(wxMenu& menu, const wxPoint& position)
{
    PopupMenu(&menu, position);
}

void QuorvelFrame::PopUp(const PopupMenuDescription& description, const wxPoint& position)
{
    const std::unique_ptr<wxMenu> menu(MakeMenu(description));
    PopupMenuAt(*menu, position);
}

void QuorvelFrame::OnJobListContextMenu(wxDataViewEvent& event)
{
    if (event.GetItem().IsOk()) {
        BuildJobActionsMenu(FramePosition(*this, *m_jobsList, event.GetPosition()), TheJobManager().GetSelectedJob());
        return;
    }
    PopUp(PopupMenus::JobListMenu(), FramePosition(*this, *m_jobsList, event.GetPosition()));
}

void QuorvelFrame::BuildJobActionsMenu(const wxPoint& position, const Job& job)
{
    const bool running = Manager::Instance()->GetBackupEngine()->IsOperationRunning(job);
    PopUp(PopupMenus::JobActionsMenu(job.IsDisabled(), running), position);
}

void QuorvelFrame::OnBackupsListContextMenu(wxDataViewEvent& event)
{
    if (event.GetItem().IsOk())
        PopUp(PopupMenus::BackupsListMenu(), FramePosition(*this, *m_backupsList, event.GetPosition()));
}

void QuorvelFrame::OnJobListColumnHeaderRightClick(wxDataViewEvent& /*event*/)
{
    {
        ColumnSettingsDialog dialog(nullptr);
        dialog.ShowModal();
    }
    ApplyColumnVisibility();
}

void QuorvelFrame::BindPopupCommands()
{
    // A docked pane that becomes the active one changes nothing here.
    Bind(wxEVT_AUI_PANE_ACTIVATED, [](wxAuiManagerEvent& /*event*/) {});

    const auto bind = [this](int id, void (QuorvelFrame::*handler)(wxCommandEvent&)) {
        Bind(wxEVT_MENU, handler, this, id);
    };
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteSelectedBackup(); }, PopupCommand::DeleteBackup);
    bind(PopupCommand::EditBackupNotes, &QuorvelFrame::OnEditBackupNotes);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { RestoreSelectedBackup(); }, PopupCommand::RestoreBackup);
    bind(PopupCommand::AddJob, &QuorvelFrame::OnPopupAddJob);
    bind(PopupCommand::ImportJobs, &QuorvelFrame::OnPopupImportJobs);
    bind(PopupCommand::EnableJob, &QuorvelFrame::OnPopupEnableJob);
    bind(PopupCommand::DisableJob, &QuorvelFrame::OnPopupDisableJob);
    bind(PopupCommand::ViewProgress, &QuorvelFrame::OnPopupViewProgress);
    bind(PopupCommand::Refresh, &QuorvelFrame::OnPopupRefresh);
    bind(PopupCommand::DeleteAllJobs, &QuorvelFrame::OnPopupDeleteAllJobs);
    bind(PopupCommand::CreateFull, &QuorvelFrame::OnCreateFullBackup);
    bind(PopupCommand::CreateDifferential, &QuorvelFrame::OnCreateDifferentialBackup);
    bind(PopupCommand::CreateIncremental, &QuorvelFrame::OnCreateIncrementalBackup);
    bind(PopupCommand::RestoreFull, &QuorvelFrame::OnRestoreFullBackup);
    bind(PopupCommand::RestoreDifferential, &QuorvelFrame::OnRestoreDifferentialBackup);
    bind(PopupCommand::RestoreIncremental, &QuorvelFrame::OnRestoreIncrementalBackup);
    bind(PopupCommand::RestoreMostRecent, &QuorvelFrame::OnRestoreMostRecentBackup);
    bind(PopupCommand::RestoreFile, &QuorvelFrame::OnRestoreFile);
    bind(PopupCommand::Logs, &QuorvelFrame::OnPopupLogs);
    bind(PopupCommand::EditJob, &QuorvelFrame::OnPopupEditJob);
    bind(PopupCommand::DuplicateJob, &QuorvelFrame::OnPopupDuplicateJob);
    bind(PopupCommand::RenameJob, &QuorvelFrame::OnPopupRenameJob);
    bind(PopupCommand::DeleteJob, &QuorvelFrame::OnPopupDeleteJob);
    bind(PopupCommand::RushBackup, &QuorvelFrame::OnRushBackup);
    bind(PopupCommand::OpenDestination, &QuorvelFrame::OnPopupOpenDestination);
    bind(PopupCommand::OpenSource, &QuorvelFrame::OnPopupOpenSource);
    OpenRowMenusFromKeyboard(*m_jobsList);
    OpenRowMenusFromKeyboard(*m_backupsList);
}

// The commands on a job come only from the menu of a job's row, so they
// act on the selected job without checking for one.

void QuorvelFrame::OnPopupAddJob(wxCommandEvent& /*event*/)
{
    TheJobManager().NewJob();
}

void QuorvelFrame::OnPopupImportJobs(wxCommandEvent& event)
{
    OnImportJobs(event);
}

void QuorvelFrame::OnPopupDeleteAllJobs(wxCommandEvent& /*event*/)
{
    TheJobManager().DeleteAllJobs();
}

void QuorvelFrame::OnPopupRefresh(wxCommandEvent& /*event*/)
{
    RefreshJobs();
}

void QuorvelFrame::OnPopupLogs(wxCommandEvent& /*event*/)
{
    // Modeless; a child of the main window, it goes with it at the latest.
    (new LogListDialog(this, TheJobManager().GetSelectedJob()))->Show();
}

void QuorvelFrame::OnPopupEnableJob(wxCommandEvent& /*event*/)
{
    TheJobManager().EditSelectedJob();
}

void QuorvelFrame::OnPopupDisableJob(wxCommandEvent& /*event*/)
{
    TheJobManager().DisableSelectedJob();
}

void QuorvelFrame::OnPopupViewProgress(wxCommandEvent& /*event*/)
{
    const Job job = TheJobManager().GetSelectedJob();
    Manager::Instance()->GetLogger()->ShowLogDialog(&job);
}

void QuorvelFrame::OnPopupEditJob(wxCommandEvent& /*event*/)
{
    TheJobManager().EditSelectedJobAndSave();
}

void QuorvelFrame::OnPopupDuplicateJob(wxCommandEvent& /*event*/)
{
    TheJobManager().DuplicateSelectedJob();
}

void QuorvelFrame::OnPopupRenameJob(wxCommandEvent& /*event*/)
{
    TheJobManager().RenameSelectedJob();
}

void QuorvelFrame::OnPopupDeleteJob(wxCommandEvent& /*event*/)
{
    TheJobManager().DeleteSelectedJob();
}

void QuorvelFrame::OnPopupOpenDestination(wxCommandEvent& /*event*/)
{
    OpenJobFolder(TheJobManager().GetSelectedJob(), JobFolder::Destination);
}

void QuorvelFrame::OnPopupOpenSource(wxCommandEvent& /*event*/)
{
    OpenJobFolder(TheJobManager().GetSelectedJob(), JobFolder::Source);
}
