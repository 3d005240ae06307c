#include "engine/OperationTrace.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <wx/xml/xml.h>

#include "core/Format.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ui/RecentIndexCleaner.h"
#include "engine/BackupOperation.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/NativePath.h"
#include "platform/WriteAll.h"

namespace {

constexpr std::chrono::seconds kFlushInterval(1);

const char kMarkerRoot[] = "RunningOperation";
const char kMarkerExtension[] = ".xml";
// A marker holds seven short texts.
constexpr uint64_t kLargestMarker = 64 * 1024;

// The markers of this run's traces that are not closed.
std::mutex& OwnMarkersLock()
{
    static std::mutex lock;
    return lock;
}

std::set<wxString>& OwnMarkers()
{
    static std::set<wxString> names;
    return names;
}

// Appends the lines from `first` on, each ending with CR LF, a block at a
// time: the lines are not copied whole. 0, or the system's reason why they
// could not all be written.
int AppendLines(wxFile& file, const LogLines& lines, size_t first)
{
    constexpr size_t kBlock = 1 << 20;
    std::string bytes;
    for (size_t i = first; i < lines.Count(); ++i) {
        bytes += lines.Utf8(i);
        bytes += "\r\n";
        if (bytes.size() >= kBlock || i + 1 == lines.Count()) {
            if (!platform::WriteAll(file.fd(), bytes.data(), bytes.size()))
                return errno;
            bytes.clear();
        }
    }
    return 0;
}

// Flushes the file at `path` to disk, with its name in its folder, and
// closes it: the log of an operation that ended stays whole after a power
// cut. 0, or the system's reason why it could not be (its last writes may
// then be lost).
int EndLog(wxFile& file, const wxString& path)
{
    const int fd = file.fd();
    file.Detach();
    const int syncError = platform::SyncFile(fd, path) ? 0 : errno;
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    platform::SyncFolderOf(path);
    return syncError != 0 ? syncError : closeError;
}

bool IsCompletion(const wxString& endStatus)
{
    return endStatus == BackupOperation::EndStateText(BackupOperation::Completed) ||
           endStatus == BackupOperation::EndStateText(BackupOperation::CompletedWithWarnings);
}

wxString ReasonOf(int error)
{
    return wxString::FromUTF8(std::strerror(error));
}

}  // namespace

OperationTrace::OperationTrace(const wxString& operationId, const Job& operationJob, const wxString& execution,
                               const wxString& began)
    : job(operationJob), markerName(operationId + kMarkerExtension)
{
    CreateLogFile(RecentIndexCleaner::JobLogFolder(job.GetTitle()), logFile, logPath);
    noted.jobTitle = job.GetTitle();
    noted.began = began;
    noted.execution = execution;
    noted.logFile = logPath;
    WriteMarker();
    flusher = std::thread([this] { FlushUntilStopped(); });
}

OperationTrace::~OperationTrace()
{
    StopFlushing();
    std::lock_guard<std::mutex> lock(OwnMarkersLock());
    OwnMarkers().erase(markerName);
}

void OperationTrace::StopFlushing()
{
    {
        std::lock_guard<std::mutex> lock(flushing);
        stopped = true;
    }
    wakeUp.notify_all();
    if (flusher.joinable())
        flusher.join();
}

wxString OperationTrace::WriteLog(const LogLines& lines, wxString& why)
{
    StopFlushing();
    why.clear();
    if (!logFile.IsOpened())
        return logPath = WriteNewLog(RecentIndexCleaner::JobLogFolder(job.GetTitle()), lines, &why);
    int error = writeError;
    if (error == 0) {
        // The window only adds lines while its operation runs: those
        // flushed are the first of the end's, and only the few logged since
        // the last flush are left to write.
        if (lines.Count() > written)
            error = AppendLines(logFile, lines, written);
    } else {
        // A flush failed part way: the file is written whole again, the
        // disk may have room by now.
        error = ::ftruncate(logFile.fd(), 0) == 0 && ::lseek(logFile.fd(), 0, SEEK_SET) == 0
                    ? AppendLines(logFile, lines, 0)
                    : errno;
    }
    const int endError = EndLog(logFile, logPath);
    if (error == 0)
        error = endError;
    if (error != 0)
        why = ReasonOf(error);
    return logPath;
}

void OperationTrace::RecordEnd(const wxString& endStatus, const wxString& duration, const wxString& lastLine)
{
    if (markerPath.empty())
        return;
    noted.endStatus = endStatus;
    noted.duration = duration;
    noted.lastLine = lastLine;
    wxString why;
    if (SaveMarker(why))
        return;
    // The marker as written at the start stays: a power cut before the end
    // is listed leaves the operation listed as cut off. Only a completion's
    // goes, as a start would call it a failure: its log may say it
    // completed.
    if (IsCompletion(endStatus) && ::unlink(markerPath.fn_str()) == 0)
        markerPath.clear();
}

void OperationTrace::Close()
{
    if (!markerPath.empty())
        ::unlink(markerPath.fn_str());
    std::lock_guard<std::mutex> lock(OwnMarkersLock());
    OwnMarkers().erase(markerName);
}

wxString OperationTrace::MarkersFolder()
{
    const wxString folder = AppDataFolder() + "Running" + kPathSeparator;
    platform::MakeFolders(folder, 0700);
    return folder;
}

bool OperationTrace::IsMarkerName(const wxString& name)
{
    return name.length() > std::char_traits<char>::length(kMarkerExtension) && name.EndsWith(kMarkerExtension);
}

bool OperationTrace::IsOwnMarker(const wxString& name)
{
    std::lock_guard<std::mutex> lock(OwnMarkersLock());
    return OwnMarkers().count(name) > 0;
}

bool OperationTrace::ReadMarker(const wxString& path, Marker& marker)
{
    wxXmlDocument document;
    if (LoadXmlDataFile(path, document, kLargestMarker) != XmlFileState::Loaded)
        return false;
    const wxXmlNode* root = document.GetRoot();
    if (root->GetName() != kMarkerRoot)
        return false;
    marker.jobTitle = root->GetAttribute("Job", wxString());
    marker.began = root->GetAttribute("Began", wxString());
    marker.execution = root->GetAttribute("Execution", wxString());
    marker.logFile = root->GetAttribute("Log", wxString());
    marker.endStatus = root->GetAttribute("Ended", wxString());
    marker.duration = root->GetAttribute("Duration", wxString());
    marker.lastLine = root->GetAttribute("LastLine", wxString());
    return !marker.jobTitle.empty();
}

int OperationTrace::CreateLogFile(const wxString& folder, wxFile& file, wxString& path)
{
    // Private, as the program's other files: a logs folder chosen on a
    // shared disk shows no other user what was backed up. Only a folder
    // made here is made private: one already there may be the user's own.
    platform::MakeFolders(folder, 0700);
    const wxString stamp = TimestampName();
    int error = EEXIST;
    for (int n = 1; n < 1000 && error == EEXIST; ++n) {
        path = folder + stamp + (n == 1 ? wxString() : wxString::Format("-%d", n)) + ".txt";
        const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file.Attach(fd);
            return 0;
        }
        error = errno;
    }
    path = folder + stamp + ".txt";
    return error;
}

wxString OperationTrace::WriteNewLog(const wxString& folder, const LogLines& lines, wxString* why)
{
    wxFile file;
    wxString path;
    int error = CreateLogFile(folder, file, path);
    if (error == 0) {
        error = AppendLines(file, lines, 0);
        const int endError = EndLog(file, path);
        if (error == 0)
            error = endError;
    }
    if (error != 0 && why)
        *why = ReasonOf(error);
    return path;
}

void OperationTrace::FlushUntilStopped()
{
    std::unique_lock<std::mutex> lock(flushing);
    while (!wakeUp.wait_for(lock, kFlushInterval, [this] { return stopped; })) {
        lock.unlock();
        FlushNewLines();
        lock.lock();
    }
}

void OperationTrace::FlushNewLines()
{
    // After a failed write the file holds part of a block: the end writes
    // it whole.
    if (!logFile.IsOpened() || writeError != 0)
        return;
    const LogLines lines = Manager::Instance()->GetLogger()->GetSavedLines(&job);
    // Fewer lines: the window was cleared for the job's next operation.
    if (lines.Count() <= written)
        return;
    writeError = AppendLines(logFile, lines, written);
    written = lines.Count();
}

void OperationTrace::WriteMarker()
{
    // Listed as this run's before it is there, so that no check of this
    // run takes it for one cut off.
    {
        std::lock_guard<std::mutex> lock(OwnMarkersLock());
        OwnMarkers().insert(markerName);
    }
    wxString why;
    if (SaveMarker(why))
        markerPath = MarkersFolder() + markerName;
    else
        Manager::Instance()->GetLogger()->Log("This operation could not be noted as running: " + why + ".", &job);
}

bool OperationTrace::SaveMarker(wxString& why) const
{
    wxXmlDocument document;
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, kMarkerRoot);
    root->AddAttribute("Job", noted.jobTitle);
    root->AddAttribute("Began", noted.began);
    root->AddAttribute("Execution", noted.execution);
    root->AddAttribute("Log", noted.logFile);
    if (!noted.endStatus.empty()) {
        root->AddAttribute("Ended", noted.endStatus);
        root->AddAttribute("Duration", noted.duration);
        root->AddAttribute("LastLine", noted.lastLine);
    }
    document.SetRoot(root);
    return SaveXmlFile(document, MarkersFolder() + markerName, &why);
}
