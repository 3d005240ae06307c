/*
 * Edits one schedule: its title and description, plus a Full, Incremental and Differential page
 * (kinds 0, 1 and 2) that each set an enable tick, run modes, weekdays, frequencies and time and
 * interval pickers. Each page goes through a KindPageState: ReadPage copies the controls into one,
 * the state's own methods work on it, and ShowPage writes it back, both on update-UI events and
 * when a mode box is clicked. The pickers are made in code before anything is loaded, because
 * ReadPage, ShowPage and EnablePage reach them through Pickers(kind). Only OnSaveSchedule writes
 * the pages into the schedule, and only after CheckScheduleSave reports no problem.
 */
#include "gui/editors/SchedulesDialog.h"

#include <wx/msgdlg.h>

#include "gui/DialogEnd.h"
#include "gui/Bitmaps.h"
#include "gui/DialogKeys.h"
#include "gui/editors/IntervalPickerCtrl.h"
#include "gui/editors/TimePickerCtrl.h"

namespace {

// Declared here because the page methods use it. Its seven boxes run Sunday to Saturday, the order
// in which state.days is indexed.
std::array<wxCheckBox*, 7> DayChecks(const SchedulesDialogBase::KindPageFields& fields);

}  // namespace

// jobSchedules may be null, and then no title is tested for a clash. The schedule's current title
// is kept so that OnSaveSchedule does not count the schedule's own title as taken.
SchedulesDialog::SchedulesDialog(wxWindow* parent, Schedule* schedule, bool editing,
                                 std::vector<Schedule>* jobSchedules)
    : SchedulesDialogBase(parent, wxID_ANY, "Schedule Editor", wxDefaultPosition, wxSize(656, 497)),
      m_schedule(schedule),
      m_editing(editing),
      m_schedules(jobSchedules),
      m_originalTitle(schedule->GetTitle())
{
    // The pickers must exist before the pages are loaded, since ShowPage writes into them.
    CreatePickers();
    LoadBasics();
    for (int kind = 0; kind < 3; ++kind)
        LoadBackupKindPage(kind);
    SelectPage(BasicsPage);
    FocusWhenShown(*this, *m_listbook, m_titleText);
    CloseOnEscape(*this, m_buttonSizerCancel);
}

// Kind 1 is the Incremental page and 2 the Differential page. Every other number, not only 0,
// falls back to the Full page. Part below maps kinds the same way, so a page and the schedule part
// it edits match.
SchedulesDialogBase::KindPageFields SchedulesDialog::Fields(int kind)
{
    switch (kind) {
    case 1:
        return incrementalFields();
    case 2:
        return differentialFields();
    default:
        return fullFields();
    }
}

SchedulePart& SchedulesDialog::Part(int kind)
{
    switch (kind) {
    case 1:
        return m_schedule->GetIncremental();
    case 2:
        return m_schedule->GetDifferential();
    default:
        return m_schedule->GetFull();
    }
}

// ChangeSelection shows the page without sending page-change events. Numbers outside BasicsPage to
// DifferentialPage are ignored.
void SchedulesDialog::SelectPage(int page)
{
    if (page >= BasicsPage && page <= DifferentialPage)
        m_listbook->ChangeSelection(static_cast<size_t>(page));
}

void SchedulesDialog::CreatePickers()
{
    for (int kind = 0; kind < 3; ++kind) {
        KindPageFields fields = Fields(kind);
        // The three slots hold, in order, the every-day, certain-days and once-a-week groups, so a
        // slot's index is the group index its pickers are stored under.
        wxStaticBoxSizer* const slots[] = {fields.everyDayPickerSizer, fields.certainDaysPickerSizer,
                                           fields.onceAWeekPickerSizer};
        for (int group = 0; group < 3; ++group) {
            wxStaticBoxSizer* slot = slots[group];
            auto* time = new TimePickerCtrl(slot->GetStaticBox(), wxNewId(), wxString(), wxSize(100, 20),
                                            wxDefaultDateTime, wxGetTranslation("TimePickerCtrl"));
            auto* interval = new IntervalPickerCtrl(slot->GetStaticBox(), wxNewId(), wxString(), wxSize(80, 20),
                                                    wxDefaultDateTime, wxGetTranslation("IntervalPickerCtrl"));
            // Stretching spacers on both sides keep the two pickers centred in the box.
            slot->Add(0, 0, 1, wxEXPAND, 5);
            slot->Add(time, 0, wxALL, 6);
            slot->Add(interval, 0, wxALL, 6);
            slot->Add(0, 0, 1, wxEXPAND, 5);
            Pickers(kind).time[static_cast<std::size_t>(group)] = time;
            Pickers(kind).interval[static_cast<std::size_t>(group)] = interval;
        }
        // The page scrolls: its scrolled area grows by the pickers before
        // it is laid out again.
        fields.page->FitInside();
        fields.page->Layout();
    }
}

void SchedulesDialog::LoadBasics()
{
    m_titleText->SetValue(m_schedule->GetTitle());
    m_descriptionText->SetValue(m_schedule->GetDescription());
}

void SchedulesDialog::LoadBackupKindPage(int kind)
{
    const SchedulePart& part = Part(kind);
    // A part with no run mode set gives KindPageState nothing to load, so only its enable tick is
    // shown.
    if (!part.daily && !part.certainDays && !part.weekly) {
        // No mode: the pickers and radios keep what a new page shows.
        Fields(kind).enableCheck->SetValue(part.enabled);
        return;
    }
    ShowPage(kind, KindPageState::Load(part));
}

// Copies every control of one page into a fresh state. Pickers(kind) holds the time and interval
// pickers that CreatePickers made for that page.
KindPageState SchedulesDialog::ReadPage(int kind)
{
    KindPageFields fields = Fields(kind);
    KindPageState state;
    state.enabled = fields.enableCheck->GetValue();
    state.modes = {fields.everyDayCheck->GetValue(), fields.certainDaysCheck->GetValue(),
                   fields.onceAWeekCheck->GetValue()};
    const auto days = DayChecks(fields);
    for (std::size_t day = 0; day < days.size(); ++day)
        state.days[day] = days[day]->GetValue();
    state.weekday = fields.onceAWeekDayRadio->GetSelection();
    state.frequency = {fields.everyDayFrequencyRadio->GetSelection(),
                       fields.certainDaysFrequencyRadio->GetSelection(),
                       fields.onceAWeekFrequencyRadio->GetSelection()};
    for (std::size_t group = 0; group < 3; ++group) {
        state.start[group] = Pickers(kind).time[group]->GetTime();
        state.interval[group] = Pickers(kind).interval[group]->GetTime();
    }
    return state;
}

void SchedulesDialog::ShowPage(int kind, const KindPageState& state)
{
    KindPageFields fields = Fields(kind);
    fields.enableCheck->SetValue(state.enabled);
    fields.everyDayCheck->SetValue(state.modes[EveryDayGroup]);
    fields.certainDaysCheck->SetValue(state.modes[CertainDaysGroup]);
    fields.onceAWeekCheck->SetValue(state.modes[OnceAWeekGroup]);
    const auto days = DayChecks(fields);
    for (std::size_t day = 0; day < days.size(); ++day)
        days[day]->SetValue(state.days[day]);
    fields.onceAWeekDayRadio->SetSelection(state.weekday);
    wxRadioBox* const radios[] = {fields.everyDayFrequencyRadio, fields.certainDaysFrequencyRadio,
                                  fields.onceAWeekFrequencyRadio};
    // Radios and pickers are written only when their value differs, so each update-UI pass that
    // calls this leaves unchanged controls alone.
    for (std::size_t group = 0; group < 3; ++group) {
        if (radios[group]->GetSelection() != state.frequency[group])
            radios[group]->SetSelection(state.frequency[group]);
        if (Pickers(kind).time[group]->GetTime() != state.start[group])
            Pickers(kind).time[group]->SetTime(state.start[group]);
        if (Pickers(kind).interval[group]->GetTime() != state.interval[group])
            Pickers(kind).interval[group]->SetTime(state.interval[group]);
    }
}

// Covers every control of the page except its enable tick, which must stay clickable so the page
// can be turned back on.
void SchedulesDialog::EnablePage(int kind, bool enable)
{
    KindPageFields fields = Fields(kind);
    for (wxWindow* control : std::initializer_list<wxWindow*>{
             fields.everyDayCheck, fields.certainDaysCheck, fields.onceAWeekCheck, fields.everyDayFrequencyRadio,
             fields.certainDaysFrequencyRadio, fields.onceAWeekFrequencyRadio, fields.onceAWeekDayRadio})
        control->Enable(enable);
    for (wxCheckBox* day : DayChecks(fields))
        day->Enable(enable);
    for (std::size_t group = 0; group < 3; ++group) {
        Pickers(kind).time[group]->Enable(enable);
        Pickers(kind).interval[group]->Enable(enable);
    }
}

// Runs on each update-UI event of a page: the controls are read, enabled or disabled by the page's
// tick, put through state.Update and shown again.
void SchedulesDialog::UpdatePage(int kind)
{
    KindPageState state = ReadPage(kind);
    EnablePage(kind, state.enabled);
    state.Update();
    ShowPage(kind, state);
    // This comes after EnablePage, so it alone decides each interval picker. A picker is enabled
    // only where its group's frequency radio has its second choice, index 1, selected.
    for (std::size_t group = 0; group < 3; ++group)
        Pickers(kind).interval[group]->Enable(state.frequency[group] == 1);
}

// The clicked box's new value is passed to state.ClickMode with its group. The result is shown at
// once rather than at the next update-UI pass.
void SchedulesDialog::ClickMode(int kind, ScheduleGroup group, wxCommandEvent& event)
{
    KindPageState state = ReadPage(kind);
    state.ClickMode(group, event.IsChecked());
    ShowPage(kind, state);
}

void SchedulesDialog::OnUpdateUI(wxUpdateUIEvent&)
{
    // For example, editing a schedule whose title box holds Nightly gives the caption Editing
    // Schedule: "Nightly". The caption is set only when it changes.
    const wxString format = m_editing ? "Editing Schedule: \"%s\"" : "New Schedule: \"%s\"";
    const wxString title = wxString::Format(format, m_titleText->GetValue());
    if (GetTitle() != title)
        SetTitle(title);
}

// Each page's update-UI, enable and mode handlers pass that page's kind number: 0 Full, 1
// Incremental, 2 Differential.
void SchedulesDialog::OnFullPageUpdateUI(wxUpdateUIEvent&) { UpdatePage(0); }
void SchedulesDialog::OnIncrementalPageUpdateUI(wxUpdateUIEvent&) { UpdatePage(1); }
void SchedulesDialog::OnDifferentialPageUpdateUI(wxUpdateUIEvent&) { UpdatePage(2); }

void SchedulesDialog::OnFullEnableChecked(wxCommandEvent& event) { EnablePage(0, event.IsChecked()); }
void SchedulesDialog::OnIncrementalEnableChecked(wxCommandEvent& event) { EnablePage(1, event.IsChecked()); }
void SchedulesDialog::OnDifferentialEnableChecked(wxCommandEvent& event) { EnablePage(2, event.IsChecked()); }

void SchedulesDialog::OnFullEveryDayChecked(wxCommandEvent& event) { ClickMode(0, EveryDayGroup, event); }
void SchedulesDialog::OnFullCertainDaysChecked(wxCommandEvent& event) { ClickMode(0, CertainDaysGroup, event); }
void SchedulesDialog::OnFullOnceAWeekChecked(wxCommandEvent& event) { ClickMode(0, OnceAWeekGroup, event); }
void SchedulesDialog::OnIncrementalEveryDayChecked(wxCommandEvent& event) { ClickMode(1, EveryDayGroup, event); }
void SchedulesDialog::OnIncrementalCertainDaysChecked(wxCommandEvent& event)
{
    ClickMode(1, CertainDaysGroup, event);
}
void SchedulesDialog::OnIncrementalOnceAWeekChecked(wxCommandEvent& event) { ClickMode(1, OnceAWeekGroup, event); }
void SchedulesDialog::OnDifferentialEveryDayChecked(wxCommandEvent& event) { ClickMode(2, EveryDayGroup, event); }
void SchedulesDialog::OnDifferentialCertainDaysChecked(wxCommandEvent& event)
{
    ClickMode(2, CertainDaysGroup, event);
}
void SchedulesDialog::OnDifferentialOnceAWeekChecked(wxCommandEvent& event)
{
    ClickMode(2, OnceAWeekGroup, event);
}

void SchedulesDialog::OnCancel(wxCommandEvent&)
{
    EndDialogWith(*this, wxID_CANCEL);
}

void SchedulesDialog::OnSaveSchedule(wxCommandEvent&)
{
    // All three pages are read before anything is checked, so the check sees every page, including
    // pages that were never shown.
    const std::array<KindPageState, 3> pages = {ReadPage(0), ReadPage(1), ReadPage(2)};
    const wxString title = m_titleText->GetValue();
    // Without a schedule list the title is never counted as taken. The original title is passed so
    // that keeping it unchanged is not a clash.
    const bool taken = m_schedules && IsScheduleTitleTaken(*m_schedules, m_originalTitle, title);
    const ScheduleSaveCheck check = CheckScheduleSave(title, m_descriptionText->GetValue(), taken, pages);
    // Title and description are written, as the check allows, before the problem test. They can
    // therefore reach the schedule even when the save is refused and the editor stays open.
    if (check.storeTitle)
        m_schedule->SetTitle(title);
    if (check.storeDescription)
        m_schedule->SetDescription(m_descriptionText->GetValue());
    if (check.problem) {
        ShowProblem(*check.problem);
        return;
    }
    // The run settings reach the schedule only here, after the check found no problem. Cancelling
    // leaves them as loaded, though a refused save may already have changed the title and
    // description.
    for (int kind = 0; kind < 3; ++kind)
        pages[static_cast<std::size_t>(kind)].Store(Part(kind));
    EndDialogWith(*this, wxID_OK);
}

void SchedulesDialog::ShowProblem(const ScheduleSaveProblem& problem)
{
    using Placement = ScheduleSaveProblem::PagePlacement;
    // The page holding the problem is shown before or after the message, as the problem's
    // placement asks.
    if (problem.placement == Placement::BeforeMessage)
        SelectPage(problem.page);
    // With the program icon, the style leaves out wxOK and the message dialog's icons are replaced
    // by the main icon.
    const long style = problem.withProgramIcon ? wxICON_ERROR : wxOK | wxICON_ERROR;
    wxMessageDialog message(this, problem.message, problem.caption, style);
    if (problem.withProgramIcon)
        message.SetIcons(LoadMainIcon());
    message.ShowModal();
    if (problem.placement == Placement::AfterMessage)
        SelectPage(problem.page);
}

namespace {

std::array<wxCheckBox*, 7> DayChecks(const SchedulesDialogBase::KindPageFields& fields)
{
    return {fields.sundayCheck,   fields.mondayCheck, fields.tuesdayCheck, fields.wednesdayCheck,
            fields.thursdayCheck, fields.fridayCheck, fields.saturdayCheck};
}

}  // namespace
