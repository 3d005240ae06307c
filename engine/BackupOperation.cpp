#include "engine/BackupOperation.h"

#include <memory>
#include <mutex>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/ConfigManager.h"
#include "core/Format.h"
#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ui/RecentIndexCleaner.h"
#include "platform/ExactFileNames.h"
#include "platform/Folders.h"

namespace {

const char* const kEndStates[] = {"Completed Successfully", "Failed", "Canceled", "Completed with Warnings"};

// "2016-05-14-13:45:10", the local time an operation began.
wxString BeganText(const wxDateTime& when)
{
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
    return wxString::Format("%04d-%02d-%02d-%02d:%02d:%02d", tm.year, tm.mon + 1, tm.mday, tm.hour, tm.min,
                            tm.sec);
}

// Creates the log file under a name no other log file has: the time stamp,
// and a counter when two operations of one job end in the same second.
bool CreateLogFile(const wxString& folder, wxFile& file, wxString& path)
{
    const wxString stamp = TimestampName();
    wxLogNull quiet;
    for (int n = 1; n < 1000; ++n) {
        path = folder + stamp + (n == 1 ? wxString() : wxString::Format("-%d", n)) + ".txt";
        if (file.Create(path, false))
            return true;
        if (!wxDirExists(folder))
            break;
    }
    path = folder + stamp + ".txt";
    return false;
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
}

wxString BackupOperation::JobLogFolder(const Job& job)
{
    return RecentIndexCleaner::JobLogFolder(job.GetTitle());
}

wxString BackupOperation::RecentLogsPath(const Job& job)
{
    return JobLogFolder(job) + "recent.qvr";
}

void BackupOperation::Finish(int endState, const wxString& reason)
{
    statusScope.RestoreStatus();
    durationSeconds = static_cast<int32_t>(stopwatch.Time() / 1000);
    status = endState >= Completed && endState <= CompletedWithWarnings ? kEndStates[endState] : kEndStates[Failed];

    // The lines are taken now, so the log file holds every line logged
    // before the end and none logged after it; the rest is window work and
    // file writing, done on the GUI thread one operation after another.
    // Held once, however often the hand-off is copied: a large backup logs
    // two lines per file.
    const auto lines = std::make_shared<const LogLines>(Manager::Instance()->GetLogger()->GetSavedLines(&job));
    wxString why;
    // The log holds its lines as shown: the last is read back, and shown
    // again with the rest of the notification.
    if (status == kEndStates[Failed])
        why = !reason.empty()  ? reason.Clone()
              : lines->Empty() ? wxString()
                               : platform::TextOfShown(lines->Line(lines->Count() - 1));
    else if (status == kEndStates[CompletedWithWarnings])
        why = reason.Clone();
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
    const wxString folder = JobLogFolder(job);
    platform::MakeFolders(folder, 0777);

    wxFile file;
    wxString path;
    if (CreateLogFile(folder, file, path)) {
        // Written a block at a time: the lines are not copied whole.
        constexpr size_t kBlock = 1 << 20;
        std::string bytes;
        for (size_t i = 0; i < lines.Count(); ++i) {
            bytes += lines.Utf8(i);
            bytes += "\r\n";
            if (bytes.size() >= kBlock || i + 1 == lines.Count()) {
                file.Write(bytes.data(), bytes.size());
                bytes.clear();
            }
        }
        file.Close();
    }
    AddToRecent(path);
}

void BackupOperation::AddToRecent(const wxString& logFile) const
{
    std::lock_guard<std::mutex> lock(RecentLogsLock());
    const wxString index = RecentLogsPath(job);
    if (!wxFileExists(index) && !CreateRecentLogsFile(index))
        return;

    wxXmlDocument document;
    if (!LoadXmlFile(index, document))
        return;
    for (wxXmlNode* child = document.GetRoot()->GetChildren(); child; child = child->GetNext()) {
        if (child->GetType() != wxXML_ELEMENT_NODE || child->GetName() != "Logs")
            continue;
        auto* entry = new wxXmlNode(wxXML_ELEMENT_NODE, "Log");
        entry->AddAttribute("Began", began);
        entry->AddAttribute("Execution", caption);
        entry->AddAttribute("Duration", FormatDuration(durationSeconds));
        entry->AddAttribute("Status", status);
        entry->AddAttribute("File", logFile);
        child->AddChild(entry);
        break;
    }
    SaveXmlFile(document, index);
}

bool BackupOperation::CreateRecentLogsFile(const wxString& path)
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "RecentLogs");
    root->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Logs"));
    document.SetRoot(root);
    return SaveXmlFile(document, path);
}
