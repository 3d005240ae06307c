#pragma once

// The job editor: one job's basics, schedules, pre- and post-backup
// actions, filters, options and locations. It works on the job it is
// given: the list commands change it at once and "Save Job" writes the
// other fields step by step, so an opener hands in a copy and keeps it only
// when ShowModal returns wxID_OK.

#include <map>
#include <utility>

#include "core/ui/JobEditor.h"
#include "gui/ShownFolderPicker.h"
#include "gui/editors/SchedulesListCtrl.h"
#include "gui/forms/JobDialogBase.h"
#include "jobs/Job.h"

class JobDialog : public JobDialogBase, public SchedulesListOwner {
public:
    // Pages: 0 Basics, 1 Schedules, 2 Pre/Post Backup Actions, 3 Filters,
    // 4 Options, 5 Locations.
    JobDialog(wxWindow* parent, Job* job, bool editing);

    // What "Save Job" runs last, before the editor closes (see
    // JobEditor::SaveStep); none by default.
    void SetSaveStep(JobEditor::SaveStep step) { m_saveStep = std::move(step); }

    // Shows a page without page-change events; other numbers do nothing.
    void SelectPage(int page);
    int GetSelectedPage() const { return m_listbook->GetSelection(); }

    void EditSelectedSchedule() override;
    void DeleteSelectedSchedule() override;
    void AppendSchedule(Schedule& schedule);
    Schedule GetSelectedSchedule() const;
    void LoadSchedules();

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnDataTypeChecked(wxCommandEvent& event) override;
    void OnCopySchedules(wxCommandEvent& event) override;
    void OnAddSchedule(wxCommandEvent& event) override;
    void OnEditSchedule(wxCommandEvent& event) override;
    void OnDeleteSchedule(wxCommandEvent& event) override;
    void OnAddPreBackupAction(wxCommandEvent& event) override;
    void OnEditPreBackupAction(wxCommandEvent& event) override;
    void OnDeletePreBackupAction(wxCommandEvent& event) override;
    void OnAddPostBackupAction(wxCommandEvent& event) override;
    void OnEditPostBackupAction(wxCommandEvent& event) override;
    void OnDeletePostBackupAction(wxCommandEvent& event) override;
    void OnFiltersPageUpdateUI(wxUpdateUIEvent& event) override;
    void OnAddFile(wxCommandEvent& event) override;
    void OnDeleteFile(wxCommandEvent& event) override;
    void OnDeleteAllFiles(wxCommandEvent& event) override;
    void OnAddFolder(wxCommandEvent& event) override;
    void OnDeleteFolder(wxCommandEvent& event) override;
    void OnDeleteAllFolders(wxCommandEvent& event) override;
    void OnByteByByteChecked(wxCommandEvent& event) override;
    void OnSha1Checked(wxCommandEvent& event) override;
    void OnCrcChecked(wxCommandEvent& event) override;
    void OnLocationsPageUpdateUI(wxUpdateUIEvent& event) override;
    void OnSaveJob(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

    SchedulesListCtrl* m_schedulesList = nullptr;

private:
    // Which of the two action lists a command works on.
    enum class ActionList { Pre, Post };

    void LoadJobIntoControls();
    void LoadBasics();
    void LoadFilters();
    void LoadActions();
    void LoadComparisonMode();
    void LoadOptionsAndLocations();
    void PresetCompressionForDataType();
    bool SaveBasics();
    void SaveFilters();
    void SaveOptions();
    // Enables the schedules of the ticked rows; false when no row is ticked.
    bool SaveSchedules();
    // Stops the job's timer and marks the job Disabled.
    void DisableSchedules();
    bool SaveLocations();
    // Asks whether to make a destination folder that does not exist: Yes
    // makes it, No saves the job as it is (its backups fail until the folder
    // is there), Cancel goes back to the editor. False when the editor stays
    // open, on the Locations page.
    bool ConfirmDestination();
    // Hands the job to the save step; false, with the step's problem shown,
    // when it was refused.
    bool StoreJob(bool anyScheduleTicked);
    void ShowProblem(const JobSaveProblem& problem);
    // The button the user pressed.
    int ShowMessage(const wxString& text, const wxString& caption, long style);
    void OnlyComparisonBox(wxCheckBox* clicked);

    void AddAction(ActionList which, const wxString& caption);
    void EditAction(ActionList which, const wxString& caption);
    // Erases the selected row of `list`, which shows `entries` in their
    // order, and its entry.
    static bool RemoveSelectedEntry(std::vector<wxString>& entries, wxListBox* list);
    // Where a dialog of a file or folder in the source opens: the source
    // being edited, else the home folder.
    wxString SourceStartFolder() const;
    // Shows an excluded file or folder as the last row of `list`.
    static void AppendPath(wxListBox* list, const wxString& path);
    bool AppendAction(ActionList which, const wxString& action);
    // Each schedule row's title with its tick, and the ticks put back on
    // the rows of those titles.
    using ScheduleTicks = std::map<wxString, bool>;
    ScheduleTicks ScheduleRowTicks() const;
    void PutBackTicks(const ScheduleTicks& ticks);

    Job* m_job;
    bool m_editing;
    // The title the edited job had when the editor opened (it is skipped in
    // the test for a title used by another job); empty for a new job.
    wxString m_originalTitle;
    JobEditor::SaveStep m_saveStep;
    ShownFolderPicker m_sourceFolder;
    ShownFolderPicker m_destinationFolder;
};
