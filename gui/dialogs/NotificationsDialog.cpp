/*
 * Shows a copy of the notification queue, taken under the logger's notifications mutex, in a
 * one-column list. Clear empties the real queue under that mutex and then the list. Export appends
 * a fresh copy to a file the user picks. The column is refitted whenever the list resizes or is
 * emptied.
 */
#include "gui/dialogs/NotificationsDialog.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/NotificationExport.h"
#include "gui/DialogKeys.h"
#include "gui/ExactPathDialogs.h"
#include "platform/ExactFileNames.h"

NotificationsDialog::NotificationsDialog(wxWindow* parent, NotificationQueue& queue)
    : NotificationsDialogBase(parent, wxID_ANY, "Notifications", wxDefaultPosition, wxSize(656, 369)),
      m_notifications(&queue), queueLock(Manager::Instance()->GetLogger()->GetNotificationsMutex())
{
    m_notificationsList->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, -1);
    // Copied under the lock and inserted without it, so the logger is not held up while the list
    // fills.
    for (const wxString& text : CopyOfQueue())
        m_notificationsList->InsertItem(m_notificationsList->GetItemCount(), text);
    FitColumn();
    FocusWhenShown(*this, m_notificationsList);
    CloseOnEscape(*this);
}

void NotificationsDialog::ShowWindow()
{
    Show();
    Raise();
}

NotificationQueue NotificationsDialog::CopyOfQueue() const
{
    std::lock_guard<std::mutex> lock(queueLock);
    return *m_notifications;
}

// The one column fills the list, and is wider where a notification needs
// more: the list then scrolls sideways instead of cutting its text.
void NotificationsDialog::FitColumn()
{
    m_notificationsList->SetColumnWidth(0, wxLIST_AUTOSIZE);
    const int needed = m_notificationsList->GetColumnWidth(0);
    // Texts needing 300 px in a 600 px list get 600; texts needing 900 px get 900, and the list
    // scrolls.
    m_notificationsList->SetColumnWidth(0, std::max(needed, m_notificationsList->GetClientSize().GetWidth()));
}

void NotificationsDialog::OnListSize(wxSizeEvent& event)
{
    FitColumn();
    // The list lays out its own parts on its size event too.
    event.Skip();
}

void NotificationsDialog::OnClear(wxCommandEvent& /*event*/)
{
    // Only Yes clears; No and Cancel keep the queue.
    if (wxMessageBox("Clear Notifications?", "Confirm", wxYES_NO | wxCANCEL, this) != wxYES)
        return;
    {
        std::lock_guard<std::mutex> lock(queueLock);
        // The shared queue itself is emptied, not just this window's list.
        m_notifications->clear();
    }
    m_notificationsList->DeleteAllItems();
    FitColumn();
}

bool NotificationsDialog::ChooseExportFile(wxString& path)
{
    ExactFileDialog chooser(this, _("Save Quorvel notifications file"), wxString(),
                            NotificationExport::DefaultFileName(wxDateTime::Now()), wxString(),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (chooser.ShowModal() == wxID_CANCEL)
        return false;
    path = chooser.GetPath();
    return true;
}

void NotificationsDialog::OnExport(wxCommandEvent& /*event*/)
{
    Export();
    // The window manager gives the keyboard back to another window, or to
    // none, when the dialogs close.
    AskToBeActive(*this);
}

void NotificationsDialog::Export()
{
    wxString path;
    if (!ChooseExportFile(path))
        return;
    wxString why;
    // A fresh copy is taken, so notifications queued after the window opened are exported too; why
    // carries the reason shown on failure.
    if (NotificationExport::AppendTo(path, CopyOfQueue(), why))
        wxMessageBox("Export Successful!", "Quorvel Notifications Export", wxICON_INFORMATION, this);
    else
        wxMessageBox(
            wxString::Format("Could not export the notifications to \"%s\": %s.", platform::ShownName(path), why),
            "Quorvel Notifications Export", wxOK | wxICON_ERROR, this);
}
