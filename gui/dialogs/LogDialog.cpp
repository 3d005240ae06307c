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

LogDialog::LogDialog(wxWindow* parent, const wxString& title)
    : LogDialogBase(parent), target(std::make_shared<Target>(Target{this}))
{
    SetTitle(title);
    // The column keeps this width; it does not follow later resizes.
    logColumn->SetWidth(logList->GetSize().GetWidth());
    // The close box hides the window (the dialog's default); it is noted as
    // closed by the user like "Close".
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        closed = true;
        event.Skip();
    });
}

LogDialog::~LogDialog()
{
    target->dialog = nullptr;
    Logger::ForgetLogWindow(this);
}

wxString LogDialog::BuildLine(const wxString& message)
{
    bool stamped = false;
    Manager::Instance()->GetConfigManager()->GetBool("ShowTimeStamps", stamped);
    if (!stamped)
        return message.Clone();
    return wxDateTime::Now().FormatISOCombined('-') + ": " + message;
}

void LogDialog::Enqueue(std::function<void(LogDialog&)> change,
                        const std::function<void(LogLines&)>& editLines)
{
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        if (editLines)
            editLines(lines);
        PostToGuiThread([target = target, change = std::move(change)] {
            if (target->dialog)
                change(*target->dialog);
        });
    }
    if (IsGuiThread())
        RunOnGuiThread(nullptr);
}

void LogDialog::AddLog(const wxString& message)
{
    const wxString line = BuildLine(message);
    Enqueue(
        [row = line.Clone()](LogDialog& dialog) {
            wxVector<wxVariant> values;
            values.push_back(wxVariant(row));
            dialog.logList->AppendItem(values);
        },
        [&line](LogLines& saved) { saved.Add(line); });
}

void LogDialog::SetTaskText(const wxString& message)
{
    const wxString line = BuildLine(message);
    Enqueue([shown = message.Clone()](LogDialog& dialog) { dialog.taskText->SetLabelText(shown); },
            [&line](LogLines& saved) { saved.Add(line); });
}

void LogDialog::SetStatusText(const wxString& text)
{
    Enqueue([shown = text.Clone()](LogDialog& dialog) { dialog.statusText->SetLabelText(shown); });
}

void LogDialog::SetProgressRange(int range)
{
    Enqueue([range](LogDialog& dialog) { dialog.gauge->SetRange(std::max(range, 0)); });
}

void LogDialog::SetProgressValue(int value)
{
    // A position outside the range would trip the toolkit's check.
    Enqueue([value](LogDialog& dialog) {
        dialog.gauge->SetValue(std::clamp(value, 0, dialog.gauge->GetRange()));
    });
}

void LogDialog::PulseProgress()
{
    Enqueue([](LogDialog& dialog) { dialog.gauge->Pulse(); });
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
    Enqueue(
        [](LogDialog& dialog) {
            dialog.cancelButton->Enable();
            dialog.logList->DeleteAllItems();
            dialog.gauge->SetValue(0);
            dialog.taskText->SetLabelText(wxEmptyString);
            dialog.statusText->SetLabelText(wxEmptyString);
        },
        [](LogLines& saved) { saved.Clear(); });
}

void LogDialog::SetLogTitle(const wxString& title)
{
    Enqueue([title = title.Clone()](LogDialog& dialog) { dialog.SetTitle(title); });
}

void LogDialog::ShowLog()
{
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
    closed = true;
    HideLog();
}
