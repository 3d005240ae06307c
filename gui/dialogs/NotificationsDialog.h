#pragma once

#include <mutex>

#include "core/ui/NotificationsWindow.h"
#include "gui/forms/NotificationsDialogBase.h"

// The notifications window: the notifications queued when it was opened,
// oldest on top. Clear empties the queue, Export adds it to a text file.
// Modeless; the InterfaceManager that made it destroys it.
class NotificationsDialog : public NotificationsDialogBase, public NotificationsWindow {
public:
    NotificationsDialog(wxWindow* parent, NotificationQueue& queue);
    ~NotificationsDialog() override = default;

    void ShowWindow() override;
    void DestroyWindow() override { Destroy(); }

protected:
    void OnListSize(wxSizeEvent& event) override;
    void OnClear(wxCommandEvent& event) override;
    void OnExport(wxCommandEvent& event) override;

    // Asks where to export; false when the user cancelled.
    virtual bool ChooseExportFile(wxString& path);

private:
    NotificationQueue CopyOfQueue() const;
    // Asks for the file and adds the queue to it, saying how that went.
    void Export();
    void FitColumn();

    NotificationQueue* m_notifications;
    // The lock that guards the queue (the logger's).
    std::mutex& queueLock;
};
