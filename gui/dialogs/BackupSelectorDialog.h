#pragma once

#include <list>

#include <wx/calctrl.h>
#include <wx/datetime.h>
#include <wx/generic/calctrlg.h>

#include "core/ui/BackupDays.h"
#include "gui/forms/BackupSelectorDialogBase.h"

// The modal choice of the day of a backup to restore (or of a file's
// snapshot): a month calendar whose days holding a backup carry a red
// square border, limited to the span of the backups' days. OK is enabled,
// and accepted, only on such a day; the chosen day is the calendar's date
// after ShowModal() returned wxID_OK.
class BackupSelectorDialog : public BackupSelectorDialogBase {
public:
    // `parent` is not used: the dialog is a top-level window that stays on
    // top. `days`: the backups' creation dates, one per backup.
    BackupSelectorDialog(wxWindow* parent, const std::list<wxDateTime>& days, bool snapshots);
    ~BackupSelectorDialog() override;

    // The calendar; its date is the dialog's result.
    wxGenericCalendarCtrl* m_calendar = nullptr;

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnOK(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

    // True when the calendar's date holds a backup.
    bool IsChosenDayHeld() const;

private:
    void CreateCalendar();
    void ShowFocusOnCalendar();
    void GrowToFit();
    void SetCalendarRange();
    void HighlightBackupDays(const wxDateTime& shown);
    void OnCalendarChanged(wxCalendarEvent& event);
    void OnCharHook(wxKeyEvent& event);

    BackupDays m_days;

    wxDECLARE_EVENT_TABLE();
};
