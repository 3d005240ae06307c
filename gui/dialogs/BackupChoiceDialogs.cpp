#include "gui/dialogs/BackupChoiceDialogs.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include "core/ui/BackupDays.h"
#include "gui/dialogs/AvailableBackupsDialog.h"
#include "gui/dialogs/BackupSelectorDialog.h"

namespace {

// Draws the user's eye to the window that was active before the dialogs.
void FlashActiveDialog()
{
    wxWindow* active = wxGetActiveWindow();
    if (!active)
        return;
    if (auto* topLevel = wxDynamicCast(wxGetTopLevelParent(active), wxTopLevelWindow))
        topLevel->RequestUserAttention(wxUSER_ATTENTION_INFO);
}

// The day picked in the day selector, or an invalid date when cancelled.
wxDateTime PickDay(const BackupCatalogue& backups, bool snapshots)
{
    BackupSelectorDialog selector(nullptr, BackupDays::DatesOf(backups), snapshots);
    if (selector.ShowModal() != wxID_OK)
        return wxInvalidDateTime;
    return selector.m_calendar->GetDate();
}

}  // namespace

PickedBackup BackupChoiceDialogs::Pick(const BackupCatalogue& backups, bool snapshots)
{
    if (backups.empty())
        return PickedBackup();
    FlashActiveDialog();
    const wxDateTime day = PickDay(backups, snapshots);
    if (!day.IsValid())
        return PickedBackup();
    AvailableBackupsDialog list(nullptr, &backups, day, snapshots);
    if (list.ShowModal() != wxID_OK)
        return PickedBackup();
    return PickedBackup{list.GetBackupFile(), list.GetBackupType()};
}
