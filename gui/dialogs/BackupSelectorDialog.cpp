#include "gui/dialogs/BackupSelectorDialog.h"

#include <algorithm>

#include <wx/settings.h>

#include "gui/DialogKeys.h"
#include "gui/ShownClientSize.h"

wxBEGIN_EVENT_TABLE(BackupSelectorDialog, BackupSelectorDialogBase)
    EVT_CALENDAR_DAY(wxID_ANY, BackupSelectorDialog::OnCalendarChanged)
    EVT_CALENDAR_MONTH(wxID_ANY, BackupSelectorDialog::OnCalendarChanged)
    EVT_CALENDAR_YEAR(wxID_ANY, BackupSelectorDialog::OnCalendarChanged)
wxEND_EVENT_TABLE()

BackupSelectorDialog::BackupSelectorDialog(wxWindow* /*parent*/, const std::list<wxDateTime>& days, bool snapshots)
    : BackupSelectorDialogBase(nullptr, wxID_ANY, BackupChoiceTexts::For(false).dayTitle), m_days(days)
{
    if (snapshots) {
        const BackupChoiceTexts texts = BackupChoiceTexts::For(true);
        SetTitle(texts.dayTitle);
        m_hintText->SetLabel(texts.dayHint);
        m_hintText->Wrap(250);
    }
    CreateCalendar();
    SetCalendarRange();
    HighlightBackupDays(m_calendar->GetDate());
    Bind(wxEVT_CHAR_HOOK, &BackupSelectorDialog::OnCharHook, this);
    FocusWhenShown(*this, m_calendar);
    CloseOnEscape(*this, m_cancelButton);
}

BackupSelectorDialog::~BackupSelectorDialog() = default;

void BackupSelectorDialog::CreateCalendar()
{
    m_calendarSizer->Add(0, 0, 1, wxEXPAND, 5);
    // A child of the group box like the controls around it: the box lays
    // out its own children (the calendar's month and year controls are made
    // beside it, on the same parent).
    m_calendar = new wxGenericCalendarCtrl(m_groupBox, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                           wxCAL_MONDAY_FIRST | wxCAL_SHOW_SURROUNDING_WEEKS, "CalendarCtrl");
    m_calendarSizer->Add(m_calendar, 0, wxALL, 5);
    m_calendarSizer->Add(0, 0, 1, wxEXPAND, 5);
    // Tab goes round as the eye does: the days, the buttons below them, then
    // the month and the year above the days. (The month and year controls
    // stay after the calendar, which destroys them.)
    m_calendar->MoveBeforeInTabOrder(m_okButton);
    m_calendar->GetYearControl()->MoveAfterInTabOrder(m_calendar->GetMonthControl());
    ShowFocusOnCalendar();
    GrowToFit();
}

// The calendar draws no focus of its own: its chosen day is drawn in the
// selection's colours while it has the keyboard, and greyed without it, so
// that Tab shows where the arrow keys go.
void BackupSelectorDialog::ShowFocusOnCalendar()
{
    const auto showFocus = [this](bool focused) {
        m_calendar->SetHighlightColours(
            wxSystemSettings::GetColour(focused ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_BTNTEXT),
            wxSystemSettings::GetColour(focused ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_BTNSHADOW));
        m_calendar->Refresh();
    };
    showFocus(false);
    m_calendar->Bind(wxEVT_SET_FOCUS, [showFocus](wxFocusEvent& event) {
        showFocus(true);
        event.Skip();
    });
    m_calendar->Bind(wxEVT_KILL_FOCUS, [showFocus](wxFocusEvent& event) {
        showFocus(false);
        event.Skip();
    });
}

// The dialog's client area is the form's size, larger where the calendar
// and the texts need more in the system's fonts, so that nothing is cut off;
// the same at every opening, whatever the toolkit takes the window
// manager's decorations for (gui/ShownClientSize.h).
void BackupSelectorDialog::GrowToFit()
{
    const wxSize needed = GetSizer()->GetMinSize();
    const wxSize form = GetSize();
    const wxSize fitting(std::max(form.x, needed.x), std::max(form.y, needed.y));
    // Only where it differs: the toolkit shows a window whose client size
    // was set without waiting to learn the decorations, and the calendar
    // came out cut short.
    if (GetClientSize() != fitting)
        SetClientSize(fitting);
    Layout();
    Centre(wxBOTH);
    KeepClientSizeWhenShown(*this);
}

void BackupSelectorDialog::SetCalendarRange()
{
    wxDateTime lower;
    wxDateTime upper;
    if (m_days.Range(lower, upper))
        m_calendar->SetDateRange(lower, upper);
}

void BackupSelectorDialog::HighlightBackupDays(const wxDateTime& shown)
{
    for (size_t day = 1; day <= 31; ++day)
        m_calendar->ResetAttr(day);
    for (int day : m_days.DaysHeldIn(shown))
        m_calendar->SetAttr(day, new wxCalendarDateAttr(wxCAL_BORDER_SQUARE, *wxRED));
    m_calendar->Refresh();
}

void BackupSelectorDialog::OnCalendarChanged(wxCalendarEvent& event)
{
    HighlightBackupDays(event.GetDate());
}

bool BackupSelectorDialog::IsChosenDayHeld() const
{
    return m_days.Holds(m_calendar->GetDate());
}

void BackupSelectorDialog::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
    m_okButton->Enable(IsChosenDayHeld());
}

// OK may still be enabled for a moment after the calendar moved to a day
// without a backup (it follows the calendar in idle time), so the day is
// checked again here.
void BackupSelectorDialog::OnOK(wxCommandEvent& /*event*/)
{
    if (IsChosenDayHeld())
        EndModal(wxID_OK);
}

// The calendar takes Enter for itself, so Enter typed on it presses OK here,
// as it would on any other control of the dialog.
void BackupSelectorDialog::OnCharHook(wxKeyEvent& event)
{
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    if (enter && FindFocus() == m_calendar && m_okButton->IsEnabled()) {
        wxCommandEvent press(wxEVT_BUTTON, m_okButton->GetId());
        press.SetEventObject(m_okButton);
        m_okButton->ProcessWindowEvent(press);
        return;
    }
    event.Skip();
}

void BackupSelectorDialog::OnCancel(wxCommandEvent& /*event*/)
{
    EndModal(wxID_CANCEL);
}
