#include "engine/CutOffOperations.h"

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/datetime.h>

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupOperation.h"
#include "engine/OperationTrace.h"
#include "jobs/JobEnums.h"
#include "jobs/JobManager.h"
#include "jobs/JobTitle.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/NativePath.h"
#include "platform/WriteAll.h"

const char* const kCutOffLogLine = "Quorvel ended before this operation finished.";

namespace {

const char kNotFinishedFormat[] = "%s of \"%s\" did not finish: Quorvel ended before it was done.";
const char kUnknownNotFinishedText[] = "An operation did not finish: Quorvel ended before it was done.";

struct CutOffOperation {
    wxString markerPath;
    // When the marker was written, at the operation's start (nanoseconds).
    int64_t written = 0;
    OperationTrace::Marker marker;
    // The marker was read and names a job that can have a log folder.
    bool known = false;
};

int64_t WrittenNanoseconds(const wxString& path)
{
    struct stat info {};
    if (::lstat(NativePath(path).c_str(), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The markers of operations not of this run, read, in the order they were
// written.
std::vector<CutOffOperation> FindCutOffOperations()
{
    const wxString folder = OperationTrace::MarkersFolder();
    std::vector<CutOffOperation> found;
    for (const wxString& name : platform::ListFolder(folder).names) {
        if (!OperationTrace::IsMarkerName(name) || OperationTrace::IsOwnMarker(name))
            continue;
        CutOffOperation operation;
        operation.markerPath = folder + name;
        operation.written = WrittenNanoseconds(operation.markerPath);
        wxDateTime began;
        operation.known = OperationTrace::ReadMarker(operation.markerPath, operation.marker) &&
                          IsValidJobTitle(operation.marker.jobTitle) &&
                          began.ParseISOCombined(operation.marker.began, '-');
        found.push_back(operation);
    }
    std::sort(found.begin(), found.end(), [](const CutOffOperation& a, const CutOffOperation& b) {
        return a.written != b.written ? a.written < b.written : a.markerPath < b.markerPath;
    });
    return found;
}

// The seconds from `began` until the log file was last written; 0 when
// that cannot be told.
int32_t SecondsUntilLastWritten(const wxString& began, const wxString& logFile)
{
    wxDateTime start;
    struct stat info {};
    if (!start.ParseISOCombined(began, '-') || ::lstat(NativePath(logFile).c_str(), &info) != 0)
        return 0;
    const wxDateTime written(static_cast<time_t>(info.st_mtim.tv_sec));
    return static_cast<int32_t>(std::max<wxLongLong>(0, (written - start).GetSeconds()).GetValue());
}

// Whether the bytes of the file open at `fd`, `size` long, end with `line`
// on a line of its own.
bool EndsWithLine(int fd, off_t size, const std::string& line)
{
    const std::string ending = line + "\r\n";
    if (size < static_cast<off_t>(ending.size()))
        return false;
    // With the byte before it, which ends the line before.
    const off_t start = std::max<off_t>(0, size - static_cast<off_t>(ending.size()) - 1);
    std::string tail(static_cast<size_t>(size - start), '\0');
    if (::pread(fd, tail.data(), tail.size(), start) != static_cast<ssize_t>(tail.size()))
        return false;
    return tail.compare(tail.size() - ending.size(), ending.size(), ending) == 0 &&
           (tail.size() == ending.size() || tail[0] == '\n');
}

// Ends the log file with `line` on a line of its own, unless it ends so
// already, and flushes the file to disk: the operation's log ends there,
// before the past operations list it. False when the file is none of the
// job's log files (RecentIndexCleaner) or could not be written.
bool EndLogWith(RecentIndexCleaner& jobLogs, const wxString& logFile, const wxString& line)
{
    if (!jobLogs.IsOwnLogFile(logFile))
        return false;
    const int fd = ::open(NativePath(logFile).c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = line.utf8_string();
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::string bytes;
    if (!text.empty() && !EndsWithLine(fd, size, text)) {
        char last = '\n';
        // A line cut off in the middle by the end of the program.
        if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n')
            bytes = "\r\n";
        bytes += text + "\r\n";
    }
    const bool written = platform::WriteAll(fd, bytes.data(), bytes.size()) && platform::SyncFile(fd, logFile);
    return ::close(fd) == 0 && written;
}

// Whether the marker records the operation's end (OperationTrace::RecordEnd).
bool RecordsEnd(const OperationTrace::Marker& marker)
{
    for (const int end : {BackupOperation::Completed, BackupOperation::Failed, BackupOperation::Canceled,
                          BackupOperation::CompletedWithWarnings}) {
        if (marker.endStatus == BackupOperation::EndStateText(end))
            return true;
    }
    return false;
}

// The log file, ended with its last line, and the index entry: as the
// operation ended when its marker records that, else as cut off; its job
// then shown Failed after a failure or a cut, Warnings after warnings.
// Returns the notification's line of an operation cut off; empty for one
// that ended, and, with nothing done, when the operation's end is listed in
// its job's past operations already (the program ended between that and
// the marker's removal).
wxString ReportKnown(const OperationTrace::Marker& marker)
{
    const wxString folder = RecentIndexCleaner::JobLogFolder(marker.jobTitle);
    RecentIndexCleaner jobLogs(folder);
    if (RecentIndexCleaner::ListsLogFile(jobLogs.IndexPath(), marker.logFile))
        return wxString();
    // A log file named in another home came along with the home.
    wxString logFile = jobLogs.LogFileHere(marker.logFile);
    const bool ended = RecordsEnd(marker);
    const wxString lastLine = ended ? marker.lastLine : wxString(kCutOffLogLine);
    const wxString duration =
        ended ? marker.duration : FormatDuration(SecondsUntilLastWritten(marker.began, logFile));
    if (logFile.empty() || !EndLogWith(jobLogs, logFile, lastLine)) {
        LogLines lines;
        if (!lastLine.empty())
            lines.Add(lastLine);
        logFile = OperationTrace::WriteNewLog(folder, lines);
    }
    const wxString status = ended ? marker.endStatus : BackupOperation::EndStateText(BackupOperation::Failed);
    RecentIndexCleaner::AddEntry(jobLogs.IndexPath(), {marker.began, marker.execution, duration, status, logFile});

    JobManager* jobs = JobManager::Instance();
    const Job listed = jobs->FindJobByTitle(marker.jobTitle);
    if (listed.GetTitle() == marker.jobTitle) {
        // As the operation's end would have shown it: a job rests as it was
        // loaded after a completion or a cancel.
        if (status == BackupOperation::EndStateText(BackupOperation::Failed))
            jobs->SetJobStatus(listed, JobStatusFailed);
        else if (status == BackupOperation::EndStateText(BackupOperation::CompletedWithWarnings))
            jobs->SetJobStatus(listed, JobStatusWarnings);
    }
    return ended ? wxString() : wxString::Format(kNotFinishedFormat, marker.execution, marker.jobTitle);
}

}  // namespace

int ReportCutOffOperations()
{
    // Markers written new when the program ended are never written again.
    platform::RemoveNewFilesLeftIn(OperationTrace::MarkersFolder(), OperationTrace::IsMarkerName);
    int count = 0;
    wxString text;
    for (const CutOffOperation& operation : FindCutOffOperations()) {
        const wxString line = operation.known ? ReportKnown(operation.marker) : wxString(kUnknownNotFinishedText);
        if (!line.empty()) {
            text << (text.empty() ? "" : "\n") << line;
            ++count;
        }
        ::unlink(NativePath(operation.markerPath).c_str());
    }
    if (!text.empty())
        Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text);
    return count;
}
