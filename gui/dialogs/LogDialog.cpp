/*
 * Keeps the saved lines, the rows and the changes not yet shown under one mutex, and draws them on
 * the GUI thread only. Task, status, gauge and new rows go through Wait, which posts one showing
 * request until the next showing. ShowWaitingSoon then draws them at once or on a one-shot timer,
 * so showings come at least 50 ms apart. Other changes are closures posted by Enqueue, which first
 * draw what waits. Posted closures reach the window through the shared Target and do nothing once
 * it is cleared, and Clear numbers its calls so nothing is drawn before that Clear's own change
 * runs.
 */
#include "gui/dialogs/LogDialog.h"

#include <algorithm>
#include <utility>

#include <wx/datetime.h>
#include <wx/msgdlg.h>

#include "core/ConfigManager.h"
#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/OperationCanceller.h"
#include "gui/DialogKeys.h"

namespace {

// The waiting changes are shown at most this often.
constexpr std::chrono::milliseconds kShowingInterval(50);

}  // namespace

LogDialog::LogDialog(wxWindow* parent, const wxString& title)
    : LogDialogBase(parent), showTimer(this), target(std::make_shared<Target>(Target{this}))
{
    SetTitle(title);
    logList->SetRowText([this](long row) { return RowText(row); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ShowWaiting(); }, showTimer.GetId());
    // The close box hides the window (the dialog's default); it is noted as
    // closed by the user like "Close".
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // Set before Skip passes the event on, so IsClosed is true as the window hides.
        closed = true;
        event.Skip();
    });
    FocusWhenShown(*this, logList);
    CloseOnEscape(*this, closeButton);
}

LogDialog::~LogDialog()
{
    // The list outlives this part of the window by a little; it must not
    // read the saved lines any more.
    logList->SetRowText(nullptr);
    showTimer.Stop();
    // Closures still posted find no window and drop their change.
    target->dialog = nullptr;
    Logger::ForgetLogWindow(this);
}

wxString LogDialog::BuildLine(const wxString& message)
{
    bool stamped = false;
    // stamped starts false, so lines stay unstamped unless the setting reads true.
    Manager::Instance()->GetConfigManager()->GetBool("ShowTimeStamps", stamped);
    if (!stamped)
        return message.Clone();
    return wxDateTime::Now().FormatISOCombined('-') + ": " + message;
}

void LogDialog::Wait(const std::function<void()>& edit)
{
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        edit();
        AskToShowWaiting();
    }
    // On the GUI thread the change is drawn before returning, without the 50 ms wait.
    if (IsGuiThread())
        ApplyAllNow();
}

void LogDialog::AskToShowWaiting()
{
    // Only one request is posted until ShowWaiting resets the flag: a thousand AddLog calls
    // between two showings post one closure.
    if (showingAsked)
        return;
    showingAsked = true;
    PostToGuiThread([target = target] {
        if (target->dialog)
            target->dialog->ShowWaitingSoon();
    });
}

void LogDialog::Enqueue(std::function<void(LogDialog&)> change)
{
    {
        // Queued under the lock, so that the queue keeps the order of the
        // calls as the saved lines do.
        std::lock_guard<std::mutex> lock(linesMutex);
        // The closure draws what waits before making its change, so a Wait made before this call
        // is never drawn after it.
        PostToGuiThread([target = target, change = std::move(change)] {
            if (!target->dialog)
                return;
            target->dialog->ShowWaiting();
            change(*target->dialog);
        });
    }
    if (IsGuiThread())
        RunOnGuiThread(nullptr);
}

void LogDialog::ApplyAllNow()
{
    RunOnGuiThread(nullptr);
    ShowWaiting();
}

void LogDialog::ShowWaitingSoon()
{
    // lastShown starts at the clock's epoch, so the first request draws at once. If the last
    // showing was 20 ms ago, a 30 ms timer starts, and any requests in the meantime find it
    // running.
    const auto due = lastShown + kShowingInterval;
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) {
        ShowWaiting();
    } else if (!showTimer.IsRunning()) {
        // Rounded up so the timer does not fire early: 29.2 ms left gives 30.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
        showTimer.StartOnce(static_cast<int>(wait.count()));
    }
}

void LogDialog::ShowWaiting()
{
    Waiting shown;
    size_t rows = 0;
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        // A Clear made on another thread and not applied yet: its own
        // change comes first and shows what waits after it.
        if (shownClears != clears)
            return;
        shown = std::move(waiting);
        waiting = Waiting();
        showingAsked = false;
        rows = rowLines.size();
    }
    lastShown = std::chrono::steady_clock::now();
    showTimer.Stop();
    if (static_cast<long>(rows) != shownRows) {
        shownRows = static_cast<long>(rows);
        logList->SetItemCount(shownRows);
    }
    if (shown.task)
        taskText->SetLabelText(*shown.task);
    if (shown.status)
        statusText->SetLabelText(*shown.status);
    ShowGauge(shown.gauge);
}

void LogDialog::ShowGauge(const GaugeChange& change)
{
    if (change.range)
        gauge->SetRange(std::max(*change.range, 0));
    // With range 100, position 130 draws 100 and -5 draws 0; Unchanged only applies a new range.
    if (change.kind == GaugeChange::Position) {
        // A position outside the range would trip the toolkit's check.
        gauge->SetValue(std::clamp(change.position, 0, gauge->GetRange()));
    } else if (change.kind == GaugeChange::Pulse) {
        gauge->Pulse();
    }
}

wxString LogDialog::RowText(long row) const
{
    std::lock_guard<std::mutex> lock(linesMutex);
    // Empty while a Clear is unapplied: the list may still count ten old rows while rowLines is
    // already empty, so row 3 reads empty instead of past the vector's end.
    if (shownClears != clears || row < 0 || static_cast<size_t>(row) >= rowLines.size())
        return wxString();
    return lines.Line(rowLines[row]);
}

void LogDialog::AddLog(const wxString& message)
{
    const wxString line = BuildLine(message);
    Wait([&] {
        lines.Add(line);
        // A row holds its saved line's index; task lines are saved without rows, so row and line
        // numbers differ.
        rowLines.push_back(static_cast<uint32_t>(lines.Count() - 1));
    });
}

void LogDialog::SetTaskText(const wxString& message)
{
    const wxString line = BuildLine(message);
    Wait([&] {
        // Saved stamped for the log file but given no row; the label shows the plain message.
        lines.Add(line);
        waiting.task = message.Clone();
    });
}

void LogDialog::SetStatusText(const wxString& text)
{
    Wait([&] { waiting.status = text.Clone(); });
}

void LogDialog::SetProgressRange(int range)
{
    Wait([&] {
        waiting.gauge.range = range;
        // A range ends a pulsing display.
        if (waiting.gauge.kind == GaugeChange::Pulse)
            waiting.gauge.kind = GaugeChange::Unchanged;
    });
}

void LogDialog::SetProgressValue(int value)
{
    Wait([&] {
        waiting.gauge.kind = GaugeChange::Position;
        waiting.gauge.position = value;
    });
}

void LogDialog::PulseProgress()
{
    Wait([&] { waiting.gauge.kind = GaugeChange::Pulse; });
}

void LogDialog::ResetProgress()
{
    SetProgressValue(0);
}

void LogDialog::DisableCancel()
{
    Enqueue([](LogDialog& dialog) { dialog.cancelButton->Disable(); });
}

std::list<wxString> LogDialog::GetLogLines() const
{
    std::lock_guard<std::mutex> lock(linesMutex);
    return lines.ToList();
}

LogLines LogDialog::GetSavedLines() const
{
    std::lock_guard<std::mutex> lock(linesMutex);
    return lines;
}

void LogDialog::Clear()
{
    // On the GUI thread the last operation's changes still waiting are
    // shown first, so that none of them comes after the Clear.
    if (IsGuiThread())
        ApplyAllNow();
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.Clear();
        // Swapping with an empty vector also frees its memory, which clear() keeps.
        std::vector<uint32_t>().swap(rowLines);
        waiting = Waiting();
        // Until ApplyClear runs with the latest number, ShowWaiting and RowText hold off. Two
        // quick Clears make clears 2: ApplyClear(1) draws nothing more, and ApplyClear(2) catches
        // up.
        const uint64_t clearing = ++clears;
        PostToGuiThread([target = target, clearing] {
            if (target->dialog)
                target->dialog->ApplyClear(clearing);
        });
    }
    if (IsGuiThread())
        RunOnGuiThread(nullptr);
}

void LogDialog::ApplyClear(uint64_t clearing)
{
    shownClears = clearing;
    shownRows = 0;
    cancelButton->Enable();
    logList->DeleteAllRows();
    gauge->SetValue(0);
    taskText->SetLabelText(wxEmptyString);
    statusText->SetLabelText(wxEmptyString);
    // Draws what waited after this Clear, held back until now.
    ShowWaiting();
}

void LogDialog::SetLogTitle(const wxString& title)
{
    Enqueue([title = title.Clone()](LogDialog& dialog) { dialog.SetTitle(title); });
}

void LogDialog::ShowLog()
{
    // Set on the calling thread so IsClosed reads false at once, before the window shows.
    closed = false;
    Enqueue([](LogDialog& dialog) {
        dialog.Show(true);
        dialog.Layout();
    });
}

void LogDialog::HideLog()
{
    Enqueue([](LogDialog& dialog) { dialog.Show(false); });
}

void LogDialog::RaiseLog()
{
    Enqueue([](LogDialog& dialog) { dialog.Raise(); });
}

void LogDialog::DestroyWindow()
{
    showTimer.Stop();
    // Cleared before Destroy so changes still queued are dropped.
    target->dialog = nullptr;
    Logger::ForgetLogWindow(this);
    Destroy();
}

void LogDialog::OnUpdateUI(wxUpdateUIEvent& /*event*/)
{
}

void LogDialog::OnCancel(wxCommandEvent& /*event*/)
{
    wxMessageDialog question(this, "Cancel Operation?", "Confirm", wxYES_NO | wxCANCEL);
    // Only Yes cancels; No, Cancel or closing the question leaves the operation running.
    if (question.ShowModal() != wxID_YES)
        return;
    OperationCanceller::CancelWithCurrent(this);
    HideByUser();
}

void LogDialog::OnClose(wxCommandEvent& /*event*/)
{
    HideByUser();
}

void LogDialog::HideByUser()
{
    // Set before the hide is queued, so IsClosed is true at once.
    closed = true;
    HideLog();
}
