/*
 * Edits one Job in place across the pages of a listbook. The constructor loads every part of the
 * job into the controls, and OnSaveJob writes them back step by step, stopping at the first
 * refusal with its message and its page shown. The schedule, excluded-path and action lists change
 * the job at once as their buttons are used, so those edits stay on the job even when the dialog
 * is cancelled. When m_saveStep is set, it is asked to store the job, and a refusal from it keeps
 * the dialog open.
 */
#include "gui/editors/JobDialog.h"

#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "gui/DialogEnd.h"
#include "core/Paths.h"
#include "core/ui/ChosenPaths.h"
#include "core/ui/JobEditorRules.h"
#include "gui/Bitmaps.h"
#include "gui/DialogKeys.h"
#include "gui/ExactPathDialogs.h"
#include "gui/editors/BackupActionDialog.h"
#include "gui/editors/SchedulesDialog.h"
#include "jobs/BackupAction.h"
#include "jobs/JobManager.h"
#include "jobs/JobTimer.h"
#include "platform/ExactFileNames.h"

// `job` is edited directly and must outlive the dialog. m_originalTitle is filled only when
// editing, so that the job may keep its own title.
JobDialog::JobDialog(wxWindow* parent, Job* job, bool editing)
    : JobDialogBase(parent, wxID_ANY, "New Job", wxDefaultPosition, wxSize(833, 468)),
      m_job(job),
      m_editing(editing),
      m_originalTitle(editing ? job->GetTitle() : wxString()),
      m_sourceFolder(m_sourcePicker),
      m_destinationFolder(m_destinationPicker)
{
    // A picker opens in its field's folder, else in the source being
    // edited, else in the home folder.
    m_sourcePicker->SetStartFolder([this] { return SourceStartFolder(); });
    m_destinationPicker->SetStartFolder(
        [this] { return DialogStartFolder({m_destinationFolder.GetPath(), m_sourceFolder.GetPath()}); });
    // The schedules list is made here rather than by the form, and it fills the room in its sizer.
    m_schedulesList = new SchedulesListCtrl(m_schedulesPage, this, m_job);
    m_schedulesListSizer->Add(m_schedulesList, 1, wxEXPAND | wxALL, 5);
    // Tab reaches the list before the buttons on its right.
    m_schedulesList->MoveBeforeInTabOrder(m_addScheduleButton);
    // The page is laid out again now that the list is in its sizer.
    m_schedulesPage->Layout();
    LoadJobIntoControls();
    // Runs after loading, so the loaded level and the loaded data-type boxes go through
    // PresetCompression, which may replace the level shown.
    PresetCompressionForDataType();
    // The dialog always opens on the first page, whatever page the form chose.
    SelectPage(0);
    FocusWhenShown(*this, *m_listbook, m_titleText);
    CloseOnEscape(*this, m_cancelButton);
}

void JobDialog::SelectPage(int page)
{
    // Out-of-range numbers are ignored. ChangeSelection, unlike SetSelection, sends no page-change
    // events.
    if (page >= 0 && page < static_cast<int>(m_listbook->GetPageCount()))
        m_listbook->ChangeSelection(static_cast<size_t>(page));
}

// ---- Loading ----

void JobDialog::LoadJobIntoControls()
{
    LoadBasics();
    LoadFilters();
    LoadSchedules();
    LoadActions();
    LoadComparisonMode();
    LoadOptionsAndLocations();
}

void JobDialog::LoadBasics()
{
    m_titleText->SetValue(m_job->GetTitle());
    m_descriptionText->SetValue(m_job->GetDescription());
    const DataTypeBoxes types = DataTypeBoxes::Of(m_job->GetDataType());
    m_audioVideoCheck->SetValue(types.audioVideo);
    m_documentsCheck->SetValue(types.documents);
    m_otherCheck->SetValue(types.other);
}

void JobDialog::LoadFilters()
{
    m_includeFilterText->SetValue(m_job->GetIncludedFileFilter());
    m_excludeFilterText->SetValue(m_job->GetExcludedFileFilter());
    // Each path is shown in its readable form, and the rows keep the job's order so that deletions
    // can go by row.
    for (const wxString& path : m_job->GetExcludedFiles())
        AppendPath(m_excludedFilesList, path);
    for (const wxString& path : m_job->GetExcludedFolders())
        AppendPath(m_excludedFoldersList, path);
}

void JobDialog::LoadSchedules()
{
    // Cleared first, so that reloading after a copy of schedules does not double the rows.
    m_schedulesList->DeleteAllItems();
    for (const Schedule& schedule : m_job->GetSchedules()) {
        wxVector<wxVariant> row;
        // Columns: 0 is the tick, 1 the title and 2 the description. Other methods read the tick
        // from column 0 and find schedules by the title in column 1.
        row.push_back(wxVariant(schedule.enabled));
        row.push_back(wxVariant(schedule.GetTitle()));
        row.push_back(wxVariant(schedule.GetDescription()));
        m_schedulesList->AppendItem(row);
    }
}

void JobDialog::LoadActions()
{
    for (const wxString& action : m_job->GetPreBackupActions())
        m_preBackupActionsList->Append(action);
    for (const wxString& action : m_job->GetPostBackupActions())
        m_postBackupActionsList->Append(action);
}

void JobDialog::LoadComparisonMode()
{
    // The boxes' current states go to ComparisonBoxes::Of together with the stored mode, and the
    // result sets all three boxes.
    const ComparisonBoxes current{m_byteByByteCheck->GetValue(), m_sha1Check->GetValue(), m_crcCheck->GetValue()};
    const ComparisonBoxes boxes = ComparisonBoxes::Of(m_job->GetComparisonMode(), current);
    m_byteByByteCheck->SetValue(boxes.byteByByte);
    m_sha1Check->SetValue(boxes.sha1);
    m_crcCheck->SetValue(boxes.crc);
}

void JobDialog::LoadOptionsAndLocations()
{
    // The open-locked-files box holds the job's VSS setting.
    m_openLockedFilesCheck->SetValue(m_job->GetUseVss());
    m_sourceFolder.SetPath(m_job->GetSource());
    m_destinationFolder.SetPath(m_job->GetDestination());
    m_compressionSlider->SetValue(m_job->GetCompressionLevel());
}

void JobDialog::PresetCompressionForDataType()
{
    // Reads the boxes as they stand, so it serves both after loading and after each data-type
    // click.
    const DataTypeBoxes types{m_audioVideoCheck->GetValue(), m_documentsCheck->GetValue(), m_otherCheck->GetValue()};
    m_compressionSlider->SetValue(PresetCompression(types, m_compressionSlider->GetValue()));
}

// ---- Save Job ----

void JobDialog::OnSaveJob(wxCommandEvent&)
{
    // Basics come first, so a refused title or data type stops the save before anything is written
    // to the job. Each later step writes its part as it passes, so a refusal further on leaves the
    // earlier parts already changed on the job.
    if (!SaveBasics())
        return;
    SaveFilters();
    SaveOptions();
    // Ticked rows are enabled on the job here, before the locations are checked.
    const bool anyScheduleTicked = SaveSchedules();
    if (!SaveLocations())
        return;
    // The texts are checked on the whole job as it now stands, with the locations already stored.
    if (const auto problem = CheckJobTexts(*m_job)) {
        ShowProblem(*problem);
        return;
    }
    // Runs only after the destination has been stored with its trailing backslash.
    if (!ConfirmDestination())
        return;
    if (!StoreJob(anyScheduleTicked))
        return;
    // The timer is shared with the listed job: stopped only when the job is
    // saved, never by a Save that is refused and then cancelled.
    if (!anyScheduleTicked)
        DisableSchedules();
    EndDialogWith(*this, wxID_OK);
}

bool JobDialog::SaveBasics()
{
    const wxString title = m_titleText->GetValue();
    const DataTypeBoxes types{m_audioVideoCheck->GetValue(), m_documentsCheck->GetValue(), m_otherCheck->GetValue()};
    // A title used by another listed job is refused when editing as well.
    const wxString takenBy = JobTitleTakenBy(JobManager::Instance()->GetJobs(), m_originalTitle, title);
    // The description is checked together with the title and the boxes, and a problem names the
    // page to show.
    if (const auto problem = CheckJobBasics(title, m_descriptionText->GetValue(), types, takenBy)) {
        ShowMessage(problem->message, "Quorvel", wxOK | wxICON_ERROR);
        SelectPage(problem->page);
        return false;
    }
    m_job->SetTitle(title);
    m_job->SetDescription(m_descriptionText->GetValue());
    m_job->SetDataType(types.Stored());
    return true;
}

void JobDialog::SaveFilters()
{
    m_job->SetIncludedFileFilter(m_includeFilterText->GetValue());
    m_job->SetExcludedFileFilter(m_excludeFilterText->GetValue());
}

void JobDialog::SaveOptions()
{
    const ComparisonBoxes boxes{m_byteByByteCheck->GetValue(), m_sha1Check->GetValue(), m_crcCheck->GetValue()};
    if (!boxes.byteByByte && !boxes.sha1 && !boxes.crc)
        m_byteByByteCheck->SetValue(true);
    m_job->SetComparisonMode(boxes.Stored());
    m_job->SetUseVss(m_openLockedFilesCheck->GetValue());
    // The slider's position goes through StoredCompressionLevel before it is kept.
    m_job->SetCompressionLevel(StoredCompressionLevel(m_compressionSlider->GetValue()));
}

bool JobDialog::SaveSchedules()
{
    bool anyTicked = false;
    // Only ticked rows are touched: the schedule of an unticked row keeps whatever enabled state
    // the job already gave it.
    for (unsigned row = 0; row < static_cast<unsigned>(m_schedulesList->GetItemCount()); ++row) {
        if (m_schedulesList->GetToggleValue(row, 0)) {
            // The schedule is found by the title in column 1.
            m_job->EnableSchedule(m_schedulesList->GetTextValue(row, 1));
            anyTicked = true;
        }
    }
    return anyTicked;
}

void JobDialog::DisableSchedules()
{
    // A job may have no timer; the status is set either way.
    if (const auto timer = m_job->GetTimer())
        timer->Stop();
    m_job->SetStatus(JobStatusDisabled);
}

bool JobDialog::StoreJob(bool anyScheduleTicked)
{
    // With no save step set, storing is left to the opener, and this step always succeeds.
    if (!m_saveStep)
        return true;
    // Stored as it will be kept: without a ticked schedule the job is
    // disabled.
    const JobStatus status = m_job->GetStatus();
    if (!anyScheduleTicked)
        m_job->SetStatus(JobStatusDisabled);
    const auto problem = m_saveStep(*m_job);
    if (!problem)
        return true;
    // The status is put back so that a refused store does not leave the job disabled, and the
    // dialog stays open.
    m_job->SetStatus(status);
    ShowProblem(*problem);
    return false;
}

void JobDialog::ShowProblem(const JobSaveProblem& problem)
{
    ShowMessage(problem.message, "Quorvel", wxOK | wxICON_ERROR);
    SelectPage(problem.page);
}

bool JobDialog::SaveLocations()
{
    const wxString source = m_sourceFolder.GetPath();
    const wxString destination = m_destinationFolder.GetPath();
    if (const auto problem = CheckJobLocations(source, destination)) {
        ShowMessage(problem->message, "Quorvel", wxOK | wxICON_ERROR);
        SelectPage(problem->page);
        return false;
    }
    // Both folders are kept in their WithTrailingBackslash form, the same form that OnAddFolder
    // compares against.
    m_job->SetSource(WithTrailingBackslash(source));
    m_job->SetDestination(WithTrailingBackslash(destination));
    return true;
}

bool JobDialog::ConfirmDestination()
{
    const wxString destination = m_job->GetDestination();
    // An existing destination needs no question.
    if (!IsMissingDestination(destination))
        return true;
    // Yes makes the folder, No keeps the job with the folder still missing, and Cancel returns to
    // the Locations page.
    const int answer = ShowMessage(MissingDestinationQuestion(destination), "Quorvel",
                                   wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxID_NO)
        return true;
    wxString why;
    // On failure, why receives MakeDestinationFolder's reason, which goes into the message.
    if (answer == wxID_YES && MakeDestinationFolder(destination, why))
        return true;
    if (answer == wxID_YES)
        ShowMessage(DestinationNotMadeText(destination, why), "Quorvel", wxOK | wxICON_ERROR);
    // Reached on Cancel, which shows nothing more, and on a failed make, after its message.
    SelectPage(5);  // Locations
    return false;
}

void JobDialog::OnCancel(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

int JobDialog::ShowMessage(const wxString& text, const wxString& caption, long style)
{
    // The texts quote folders as they are.
    wxMessageDialog message(this, platform::ShownText(text), caption, style);
    message.SetIcons(LoadMainIcon());
    // Returns the id of the button pressed, which ConfirmDestination reads.
    return message.ShowModal();
}

// ---- Controls kept consistent ----

void JobDialog::OnUpdateUI(wxUpdateUIEvent&)
{
    // Runs on every UI update, so the caption follows the title field as it is typed: with the
    // title Docs, a new job's caption reads New Job: "Docs".
    const wxString format = m_editing ? "Editing Job: \"%s\"" : "New Job: \"%s\"";
    const wxString caption = wxString::Format(format, m_titleText->GetValue());
    // Compared first, so that an unchanged caption is not set again on every update.
    if (GetTitle() != caption)
        SetTitle(caption);
}

void JobDialog::OnDataTypeChecked(wxCommandEvent&)
{
    PresetCompressionForDataType();
}

void JobDialog::OnFiltersPageUpdateUI(wxUpdateUIEvent&)
{
    // Each delete button is enabled only while a row of its list is selected.
    m_deleteFileButton->Enable(m_excludedFilesList->GetSelection() != wxNOT_FOUND);
    m_deleteFolderButton->Enable(m_excludedFoldersList->GetSelection() != wxNOT_FOUND);
}

void JobDialog::OnLocationsPageUpdateUI(wxUpdateUIEvent&)
{
    // Each folder's hint label shows as IsFolderHintShown decides from the path in its field.
    m_sourceLabel->Show(IsFolderHintShown(m_sourceFolder.GetPath()));
    m_destinationLabel->Show(IsFolderHintShown(m_destinationFolder.GetPath()));
}

void JobDialog::OnlyComparisonBox(wxCheckBox* clicked)
{
    // The three comparison boxes act as one choice: ticking one clears the other two. Unticking
    // the clicked box clears nothing else, so all three can end up clear.
    for (wxCheckBox* box : {m_byteByByteCheck, m_sha1Check, m_crcCheck}) {
        if (box != clicked)
            box->SetValue(false);
    }
}

void JobDialog::OnByteByByteChecked(wxCommandEvent&) { OnlyComparisonBox(m_byteByByteCheck); }
void JobDialog::OnSha1Checked(wxCommandEvent&) { OnlyComparisonBox(m_sha1Check); }
void JobDialog::OnCrcChecked(wxCommandEvent&) { OnlyComparisonBox(m_crcCheck); }

// ---- Schedules ----

void JobDialog::OnAddSchedule(wxCommandEvent&)
{
    Schedule schedule;
    // The editor sees the job's existing schedules, and any answer other than Cancel adds the new
    // schedule.
    SchedulesDialog editor(this, &schedule, false, &m_job->GetSchedules());
    if (editor.ShowModal() != wxID_CANCEL)
        AppendSchedule(schedule);
}

void JobDialog::OnEditSchedule(wxCommandEvent&)
{
    EditSelectedSchedule();
}

void JobDialog::OnDeleteSchedule(wxCommandEvent&)
{
    DeleteSelectedSchedule();
}

void JobDialog::AppendSchedule(Schedule& schedule)
{
    const unsigned row = static_cast<unsigned>(m_schedulesList->GetItemCount());
    wxVector<wxVariant> values;
    values.push_back(wxVariant(schedule.enabled));
    values.push_back(wxVariant(schedule.GetTitle()));
    values.push_back(wxVariant(schedule.GetDescription()));
    m_schedulesList->AppendItem(values);
    if (schedule.enabled) {
        m_schedulesList->SetToggleValue(true, row, 0);
        // The toolkit need not report a change made by code.
        m_schedulesList->ApplyTickRule(row);
    }
    // The row is appended first and then the job's schedule, both at the end, so rows and
    // schedules keep the same order.
    m_job->AddSchedule(schedule);
}

// Finds the selected row's schedule by its title. No selection, an empty title or no match gives a
// default Schedule. When two schedules share a title, the first one is returned.
Schedule JobDialog::GetSelectedSchedule() const
{
    const int row = m_schedulesList->GetSelectedRow();
    if (row == wxNOT_FOUND)
        return Schedule();
    const wxString title = m_schedulesList->GetTextValue(static_cast<unsigned>(row), 1);
    if (title.empty())
        return Schedule();
    for (const Schedule& schedule : m_job->GetSchedules()) {
        if (schedule.GetTitle() == title)
            return schedule;
    }
    return Schedule();
}

void JobDialog::EditSelectedSchedule()
{
    const int row = m_schedulesList->GetSelectedRow();
    if (row == wxNOT_FOUND)
        return;
    // The row's tick is read before the row is deleted, so an edited schedule that was ticked
    // stays enabled.
    const bool ticked = m_schedulesList->GetToggleValue(static_cast<unsigned>(row), 0);
    const wxString title = m_schedulesList->GetTextValue(static_cast<unsigned>(row), 1);
    if (title.empty())
        return;
    Schedule copy;
    bool found = false;
    for (const Schedule& schedule : m_job->GetSchedules()) {
        if (schedule.GetTitle() == title) {
            copy = schedule;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    SchedulesDialog editor(this, &copy, true, &m_job->GetSchedules());
    if (editor.ShowModal() == wxID_CANCEL)
        return;
    // The edited schedule leaves its old row and is appended at the end, so editing moves it to
    // the last row.
    DeleteSelectedSchedule();
    if (ticked)
        copy.SetEnabled(true);
    AppendSchedule(copy);
    // The keys that follow (Space to tick it) act on the schedule just
    // edited, now the last row.
    m_schedulesList->MakeCurrentRow(static_cast<unsigned>(m_schedulesList->GetItemCount() - 1));
}

// Removes the first job schedule equal to the selected row's schedule, together with its row. When
// none matches, nothing is removed.
void JobDialog::DeleteSelectedSchedule()
{
    const int row = m_schedulesList->GetSelectedRow();
    if (row == wxNOT_FOUND)
        return;
    const Schedule selected = GetSelectedSchedule();
    std::vector<Schedule>& schedules = m_job->GetSchedules();
    for (auto it = schedules.begin(); it != schedules.end(); ++it) {
        if (*it == selected) {
            m_schedulesList->DeleteItem(static_cast<unsigned>(row));
            schedules.erase(it);
            return;
        }
    }
}

void JobDialog::OnCopySchedules(wxCommandEvent&)
{
    // Candidates are every listed job except the edited one, compared with operator==.
    std::vector<Job> others;
    wxArrayString titles;
    for (const Job& job : JobManager::Instance()->GetJobs()) {
        if (!(job == *m_job)) {
            others.push_back(job);
            titles.Add(job.GetTitle());
        }
    }
    if (others.empty()) {
        ShowMessage("There are no other jobs to copy from.", "Quorvel", wxOK | wxCENTRE);
        return;
    }
    wxSingleChoiceDialog choice(nullptr, "Select a job whose schedule to copy: ", "Existing Jobs:", titles,
                                static_cast<void**>(nullptr), wxCHOICEDLG_STYLE);
    if (choice.ShowModal() != wxID_OK)
        return;
    const int chosenIndex = choice.GetSelection();
    // A selection outside the list returns without copying.
    if (chosenIndex < 0 || chosenIndex >= static_cast<int>(titles.size()))
        return;
    const wxString chosenTitle = titles[static_cast<size_t>(chosenIndex)];
    const Job* chosen = nullptr;
    // When two jobs share a title, the last matching one is taken.
    for (const Job& job : others) {
        if (job.GetTitle() == chosenTitle)
            chosen = &job;
    }
    if (!chosen)
        return;
    // The ticks made here are saved with the job only: the rows made
    // again keep them.
    const ScheduleTicks ticks = ScheduleRowTicks();
    // CopySchedulesInto changes the job's schedules, and the rows are then rebuilt from them.
    CopySchedulesInto(*m_job, chosen->GetSchedules());
    LoadSchedules();
    // Rows whose title was listed before get their old tick back; new rows keep the tick that
    // LoadSchedules gave them.
    PutBackTicks(ticks);
    ShowMessage(wxString::Format("Backup schedules successfully copied from: \"%s\"", chosen->GetTitle()),
                "Copy Success:", wxICON_INFORMATION);
}

// Maps each row's title to its tick; when a title repeats, it keeps the tick of its last row.
JobDialog::ScheduleTicks JobDialog::ScheduleRowTicks() const
{
    ScheduleTicks ticks;
    for (unsigned row = 0; row < static_cast<unsigned>(m_schedulesList->GetItemCount()); ++row)
        ticks[m_schedulesList->GetTextValue(row, 1)] = m_schedulesList->GetToggleValue(row, 0);
    return ticks;
}

void JobDialog::PutBackTicks(const ScheduleTicks& ticks)
{
    for (unsigned row = 0; row < static_cast<unsigned>(m_schedulesList->GetItemCount()); ++row) {
        const auto tick = ticks.find(m_schedulesList->GetTextValue(row, 1));
        if (tick != ticks.end())
            m_schedulesList->SetToggleValue(tick->second, row, 0);
    }
}

// ---- Excluded files and folders ----

// By its place: a row shows a path readably, which is not the path itself.
bool JobDialog::RemoveSelectedEntry(std::vector<wxString>& entries, wxListBox* list)
{
    const int row = list->GetSelection();
    // The row must also exist in `entries`, because rows and entries are taken to be in the same
    // order.
    if (row == wxNOT_FOUND || static_cast<size_t>(row) >= entries.size())
        return false;
    // The entry is removed first, then the row at the same place, so the two stay aligned.
    entries.erase(entries.begin() + row);
    list->Delete(static_cast<unsigned>(row));
    return true;
}

void JobDialog::AppendPath(wxListBox* list, const wxString& path)
{
    list->Append(platform::ShownName(path));
}

wxString JobDialog::SourceStartFolder() const
{
    return DialogStartFolder({m_sourceFolder.GetPath()});
}

void JobDialog::OnAddFile(wxCommandEvent&)
{
    // In the source being edited: a new job has none saved yet. "*" and not
    // "*.*": a file name need not have an extension.
    ExactFileDialog dialog(this, "Select any file to exclude...", SourceStartFolder(), wxString(), "All files (*)|*",
                           wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    const wxString path = dialog.GetPath();
    // A row is added only when the job accepts the path, which keeps rows and entries aligned.
    if (m_job->AddExcludedFile(path))
        AppendPath(m_excludedFilesList, path);
}

void JobDialog::OnDeleteFile(wxCommandEvent&)
{
    RemoveSelectedEntry(m_job->GetExcludedFiles(), m_excludedFilesList);
}

void JobDialog::OnDeleteAllFiles(wxCommandEvent&)
{
    // Job and list are cleared together, so the rows that RemoveSelectedEntry goes by keep
    // matching the entries.
    m_job->GetExcludedFiles().clear();
    m_excludedFilesList->Clear();
}

void JobDialog::OnAddFolder(wxCommandEvent&)
{
    ExactDirDialog dialog(nullptr, "Select a directory to exclude...", SourceStartFolder(),
                          wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "wxDirCtrl");
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    // The dialog opens in the source: taken as it is, it would leave out
    // the whole source.
    const wxString path = WithTrailingBackslash(dialog.GetPath());
    if (path == WithTrailingBackslash(m_sourceFolder.GetPath()))
        return;
    // As with files, a row is added only when the job accepts the folder.
    if (m_job->AddExcludedFolder(path))
        AppendPath(m_excludedFoldersList, path);
}

void JobDialog::OnDeleteFolder(wxCommandEvent&)
{
    RemoveSelectedEntry(m_job->GetExcludedFolders(), m_excludedFoldersList);
}

void JobDialog::OnDeleteAllFolders(wxCommandEvent&)
{
    m_job->GetExcludedFolders().clear();
    m_excludedFoldersList->Clear();
}

// ---- Pre- and post-backup actions ----

bool JobDialog::AppendAction(ActionList which, const wxString& action)
{
    const bool pre = which == ActionList::Pre;
    // The row is appended only when the job accepts the action, so the list matches the job's
    // actions row by row.
    if (!(pre ? m_job->AddPreBackupAction(action) : m_job->AddPostBackupAction(action)))
        return false;
    (pre ? m_preBackupActionsList : m_postBackupActionsList)->Append(action);
    return true;
}

void JobDialog::AddAction(ActionList which, const wxString& caption)
{
    // A new action starts from empty text.
    BackupActionDialog dialog(this, caption, m_job, wxString());
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    const wxString action = dialog.GetAction();
    // IsRefusedPreBackupAction decides which actions may not run before the backup. A refused
    // action is dropped, and BackupAction::FileRefusal is shown.
    if (which == ActionList::Pre && IsRefusedPreBackupAction(action)) {
        ShowMessage(BackupAction::FileRefusal, "Quorvel", wxOK | wxCENTRE);
        return;
    }
    AppendAction(which, action);
}

void JobDialog::EditAction(ActionList which, const wxString& caption)
{
    const bool pre = which == ActionList::Pre;
    wxListBox* list = pre ? m_preBackupActionsList : m_postBackupActionsList;
    // With no row selected the editor starts empty, and OK then only adds an action.
    const wxString oldAction = list->GetSelection() == wxNOT_FOUND ? wxString() : list->GetStringSelection();
    BackupActionDialog dialog(this, caption, m_job, oldAction);
    if (dialog.ShowModal() == wxID_CANCEL)
        return;
    const wxString action = dialog.GetAction();
    if (pre && IsRefusedPreBackupAction(action)) {
        ShowMessage(BackupAction::FileRefusal, "Quorvel", wxOK | wxCENTRE);
        return;
    }
    // The old entry leaves its place and the new one is appended at the end, so an edited action
    // moves to the last row.
    RemoveSelectedEntry(pre ? m_job->GetPreBackupActions() : m_job->GetPostBackupActions(), list);
    AppendAction(which, action);
}

void JobDialog::OnAddPreBackupAction(wxCommandEvent&) { AddAction(ActionList::Pre, "Add Pre-backup action: "); }
void JobDialog::OnEditPreBackupAction(wxCommandEvent&) { EditAction(ActionList::Pre, "Edit Pre-backup action: "); }
void JobDialog::OnAddPostBackupAction(wxCommandEvent&) { AddAction(ActionList::Post, "Add Post-backup action: "); }
void JobDialog::OnEditPostBackupAction(wxCommandEvent&)
{
    EditAction(ActionList::Post, "Edit Post-backup action: ");
}

void JobDialog::OnDeletePreBackupAction(wxCommandEvent&)
{
    // Removal goes by the row's place, not by its text.
    RemoveSelectedEntry(m_job->GetPreBackupActions(), m_preBackupActionsList);
}

void JobDialog::OnDeletePostBackupAction(wxCommandEvent&)
{
    RemoveSelectedEntry(m_job->GetPostBackupActions(), m_postBackupActionsList);
}
