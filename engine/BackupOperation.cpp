#include "engine/BackupOperation.h"

#include <memory>

#include "core/Format.h"
#include "core/GuiThread.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/OperationTrace.h"
#include "platform/ExactFileNames.h"

namespace {

const char* const kEndStates[] = {"Completed Successfully", "Failed", "Canceled", "Completed with Warnings"};

// "2016-05-14-13:45:10", the local time an operation began.
wxString BeganText(const wxDateTime& when)
{
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
    return wxString::Format("%04d-%02d-%02d-%02d:%02d:%02d", tm.year, tm.mon + 1, tm.mday, tm.hour, tm.min,
                            tm.sec);
}

}  // namespace

BackupOperation::BackupOperation() : id(RandomLetters(10)) {}

BackupOperation::BackupOperation(const wxString& backupTypeName, const Job& operationJob, bool creation)
    : job(operationJob), isCreation(creation)
{
    began = BeganText(wxDateTime::Now());
    statusScope.SetJob(job);
    statusScope.MarkRunning();
    stopwatch.Start();
    id = RandomLetters(10);
    const wxString kind = creation ? "Creation" : "Restore";
    caption = wxString::Format("%s %s", backupTypeName, kind);
    const wxString title = wxString::Format("%s: %s %s", job.GetTitle(), backupTypeName, kind);
    logWindow = Manager::Instance()->GetLogger()->OpenLogDialog(&job, title, true);
    // Once the window holds no line of the job's operation before.
    trace = std::make_shared<OperationTrace>(id, job, caption, began);
}

wxString BackupOperation::EndStateText(int endState)
{
    return endState >= Completed && endState <= CompletedWithWarnings ? kEndStates[endState] : kEndStates[Failed];
}

wxString BackupOperation::JobLogFolder(const Job& job)
{
    return RecentIndexCleaner::JobLogFolder(job.GetTitle());
}

wxString BackupOperation::RecentLogsPath(const Job& job)
{
    return JobLogFolder(job) + "recent.qvr";
}

void BackupOperation::Finish(int endState, const wxString& reason, const wxString& lastLine)
{
    if (trace)
        trace->StopFlushing();
    durationSeconds = static_cast<int32_t>(stopwatch.Time() / 1000);
    status = EndStateText(endState);
    Logger* logger = Manager::Instance()->GetLogger();
    // The lines are taken once the end's own line is logged, so the log file
    // holds every line logged before the end and none logged after it; the
    // rest is window work and file writing, done on the GUI thread one
    // operation after another. Held once, however often the hand-off is
    // copied: a large backup logs two lines per file.
    std::shared_ptr<const LogLines> lines;
    if (lastLine.empty())
        lines = std::make_shared<const LogLines>(logger->GetSavedLines(&job));
    // Every end is recorded, with the line the log ends with: the end's own,
    // or, where the end logs none (a failure has logged why it fails, a
    // cancel logs nothing), the last the operation logged.
    if (trace)
        trace->RecordEnd(status, FormatDuration(durationSeconds),
                         !lastLine.empty() ? lastLine : lines->Empty() ? wxString() : lines->Line(lines->Count() - 1));
    if (!lastLine.empty()) {
        logger->Log(lastLine, &job);
        logger->SetStatusText(lastLine, &job);
        lines = std::make_shared<const LogLines>(logger->GetSavedLines(&job));
    }
    statusScope.RestoreStatus();

    wxString why;
    // The log holds its lines as shown: the last is read back, and shown
    // again with the rest of the notification.
    if (status == kEndStates[Failed]) {
        why = !reason.empty()  ? reason.Clone()
              : lines->Empty() ? wxString()
                               : platform::TextOfShown(lines->Line(lines->Count() - 1));
        // The status line shows how the operation ended, not the step it
        // had reached.
        if (!why.empty())
            logger->SetStatusText(why, &job);
    } else if (status == kEndStates[CompletedWithWarnings]) {
        why = reason.Clone();
    }
    BackupOperation ended = *this;
    RunOnGuiThread([ended, lines, why] { ended.ReportEnd(*lines, why); });
}

void BackupOperation::ReportEnd(const LogLines& lines, const wxString& reason) const
{
    wxString text = wxString::Format("Job: \"%s\" %s %s. Time taken: %s.", job.GetTitle(), caption, status,
                                     FormatDuration(durationSeconds));
    if (!reason.empty())
        text << " Reason: " << reason;
    Logger* logger = Manager::Instance()->GetLogger();
    logger->AddNotificationWithBalloon(text);
    logger->DisableCancel(&job);
    SaveLog(lines);
}

void BackupOperation::SaveLog(const LogLines& lines) const
{
    wxString why;
    const wxString logFile =
        trace ? trace->WriteLog(lines, why) : OperationTrace::WriteNewLog(JobLogFolder(job), lines, &why);
    if (!why.empty())
        TellNotSaved(wxString::Format("The log file \"%s\" could not be written: %s.", logFile, why));
    if (AddToRecent(logFile) && trace)
        trace->Close();
}

bool BackupOperation::AddToRecent(const wxString& logFile) const
{
    wxString why;
    if (RecentIndexCleaner::AddEntry(RecentLogsPath(job),
                                     {began, caption, FormatDuration(durationSeconds), status, logFile}, &why))
        return true;
    if (!why.empty())
        TellNotSaved(wxString::Format("The operation could not be listed among the past operations of \"%s\": %s.",
                                      job.GetTitle(), why));
    return false;
}

void BackupOperation::TellNotSaved(const wxString& text)
{
    Manager::Instance()->GetLogger()->AddNotification(text, true);
}
