#pragma once

// The schedule editor: one named schedule of a job, its title and
// description and, for each kind of backup, whether it runs, in which mode,
// at which time and how often. Writes into the schedule it is given (also
// before a Save succeeds), so its opener hands it a copy and keeps the copy
// only when ShowModal returns wxID_OK.

#include <array>
#include <vector>

#include "core/ui/SchedulePageModel.h"
#include "gui/forms/SchedulesDialogBase.h"
#include "jobs/Schedule.h"

class IntervalPickerCtrl;
class TimePickerCtrl;

class SchedulesDialog : public SchedulesDialogBase {
public:
    // Pages: 0 Basics, 1 Full, 2 Incremental, 3 Differential.
    enum Page { BasicsPage = 0, FullPage = 1, IncrementalPage = 2, DifferentialPage = 3 };

    SchedulesDialog(wxWindow* parent, Schedule* schedule, bool editing, std::vector<Schedule>* jobSchedules);

    // Shows page 0 to 3 without a page-change event; other numbers do nothing.
    void SelectPage(int page);
    int GetSelectedPage() const { return m_listbook->GetSelection(); }

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnFullPageUpdateUI(wxUpdateUIEvent& event) override;
    void OnFullEnableChecked(wxCommandEvent& event) override;
    void OnFullEveryDayChecked(wxCommandEvent& event) override;
    void OnFullCertainDaysChecked(wxCommandEvent& event) override;
    void OnFullOnceAWeekChecked(wxCommandEvent& event) override;
    void OnIncrementalPageUpdateUI(wxUpdateUIEvent& event) override;
    void OnIncrementalEnableChecked(wxCommandEvent& event) override;
    void OnIncrementalEveryDayChecked(wxCommandEvent& event) override;
    void OnIncrementalCertainDaysChecked(wxCommandEvent& event) override;
    void OnIncrementalOnceAWeekChecked(wxCommandEvent& event) override;
    void OnDifferentialPageUpdateUI(wxUpdateUIEvent& event) override;
    void OnDifferentialEnableChecked(wxCommandEvent& event) override;
    void OnDifferentialEveryDayChecked(wxCommandEvent& event) override;
    void OnDifferentialCertainDaysChecked(wxCommandEvent& event) override;
    void OnDifferentialOnceAWeekChecked(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;
    void OnSaveSchedule(wxCommandEvent& event) override;

    // The pickers of one kind page, by group (every day, certain days, once
    // a week).
    struct KindPickers {
        std::array<TimePickerCtrl*, 3> time{};
        std::array<IntervalPickerCtrl*, 3> interval{};
    };
    // Kind index: 0 Full, 1 Incremental, 2 Differential.
    KindPageFields Fields(int kind);
    KindPickers& Pickers(int kind) { return pickers[static_cast<std::size_t>(kind)]; }
    SchedulePart& Part(int kind);

private:
    void CreatePickers();
    void LoadBasics();
    void LoadBackupKindPage(int kind);
    void StoreBackupKindPage(int kind);
    KindPageState ReadPage(int kind);
    void ShowPage(int kind, const KindPageState& state);
    void UpdatePage(int kind);
    void EnablePage(int kind, bool enable);
    void ClickMode(int kind, ScheduleGroup group, wxCommandEvent& event);
    void ShowProblem(const ScheduleSaveProblem& problem);

    Schedule* m_schedule;
    bool m_editing;
    std::vector<Schedule>* m_schedules;
    // The title the schedule had when the editor opened: the schedule is
    // skipped by it in the test for a title of another schedule (a refused
    // Save may already have stored a new title in it).
    wxString m_originalTitle;
    // The eighteen pickers (m_fullEveryDayTimePicker ...
    // m_differentialOnceAWeekIntervalPicker), by kind and group.
    std::array<KindPickers, 3> pickers;
};
