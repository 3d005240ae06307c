/*
 * Keeps a job's index of past operations and its log files in step. Fill, AddEntry and
 * ListsLogFile each hold RecentLogsLock while they read or write the index. Every path the index
 * names goes through FindLogFile and OwnLogFileFacts, which check the name, the folder (resolved
 * once per folder text and cached) and the file's type without following a link, before Fill reads
 * its facts, deletes it for breaking the limits or makes it private.
 */
#include "core/ui/RecentIndexCleaner.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/xml/xml.h>

#include "core/ChosenFolders.h"
#include "core/ConfigManager.h"
#include "core/Format.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "platform/NativePath.h"

namespace {

// The index's name in the job's log folder.
const char kIndexName[] = "recent.qvr";

constexpr int64_t kDayMilliseconds = 86400000;
constexpr uint64_t kMegabyte = 1048576;

// The index gains one entry of some 200 bytes per ended operation; a file
// far larger than years of operations make is a damaged one, not read.
constexpr uint64_t kLargestIndex = 256 * kMegabyte;

// A missing setting, a negative value or no settings store all give 0, which switches the rule
// off.
int32_t PositiveSetting(ConfigManager* settings, const char* key)
{
    int32_t value = 0;
    if (!settings || !settings->GetInt(key, value) || value < 0)
        return 0;
    return value;
}

// The path with every link resolved; empty when it does not exist.
std::string Resolved(const wxString& path)
{
    // realpath needs a native path that fits PATH_MAX; its malloc'd result is released with free
    // by the unique_ptr.
    const std::string bytes = NativePath(path);
    if (bytes.empty() || bytes.size() >= PATH_MAX)
        return std::string();
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(bytes.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

wxString Attribute(const wxXmlNode* node, const char* name)
{
    return node->GetAttribute(name, wxString());
}

// Takes every right of group and others from the log file at `path`, a
// regular file of the user's reached without following a link.
void MakeLogPrivate(const wxString& path)
{
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps open from waiting on a FIFO; fstat on the
    // same descriptor then checks the very file opened.
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    // Masking with 0700 keeps the owner's bits and drops the group's, the others' and the setuid,
    // setgid and sticky bits, so 0644 becomes 0600.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        ::fchmod(fd, info.st_mode & 0700);
    ::close(fd);
}

void MakeEmptyIndex(wxXmlDocument& document)
{
    auto* root = new wxXmlNode(wxXML_ELEMENT_NODE, "RecentLogs");
    root->AddChild(new wxXmlNode(wxXML_ELEMENT_NODE, "Logs"));
    document.SetRoot(root);
}

bool LogsListFile(const wxXmlNode& logs, const wxString& file)
{
    for (const wxXmlNode* log = logs.GetChildren(); log; log = log->GetNext()) {
        if (IsElement(log, "Log") && Attribute(log, "File") == file)
            return true;
    }
    return false;
}

}  // namespace

std::mutex& RecentLogsLock()
{
    // A function-local static is built on first use, which C++ makes thread-safe, so any thread
    // may call this first.
    static std::mutex lock;
    return lock;
}

LogCleanupLimits LogCleanupLimits::FromSettings()
{
    ConfigManager* settings = Manager::Instance()->GetConfigManager();
    LogCleanupLimits limits;
    limits.olderThanDays = PositiveSetting(settings, "DeleteLogsOlderThan");
    limits.largerThanMegabytes = PositiveSetting(settings, "DeleteLogsLargerThan");
    return limits;
}

RecentIndexCleaner::RecentIndexCleaner(const wxString& jobLogFolder)
    : folder(WithTrailingBackslash(jobLogFolder)), indexPath(folder + kIndexName), resolvedFolder(Resolved(folder))
{
}

wxString RecentIndexCleaner::JobLogFolder(const wxString& jobTitle)
{
    return WithTrailingBackslash(LogsFolderInUse() + jobTitle);
}

// Age counts whole days by truncating division: with 7 days, a file 6.9 days old is kept and one
// 7.0 days old breaks the rule; a file dated after `now` never does. Size must be strictly larger:
// with 5, a file of exactly 5242880 bytes is kept.
bool RecentIndexCleaner::BreaksLimits(const LogCleanupLimits& limits, int64_t nowMilliseconds,
                                      int64_t modifiedMilliseconds, uint64_t size)
{
    if (limits.olderThanDays > 0 && (nowMilliseconds - modifiedMilliseconds) / kDayMilliseconds >= limits.olderThanDays)
        return true;
    return limits.largerThanMegabytes > 0 && size > static_cast<uint64_t>(limits.largerThanMegabytes) * kMegabyte;
}

bool RecentIndexCleaner::AddEntry(const wxString& indexPath, const PastOperationRow& entry, wxString* why)
{
    std::lock_guard<std::mutex> lock(RecentLogsLock());
    // Silences the library's log messages while a missing or damaged index is handled here.
    wxLogNull quiet;
    wxXmlDocument document;
    // A missing index starts empty; an unreadable one makes AddEntry fail without touching the
    // file.
    if (!wxFileExists(indexPath))
        MakeEmptyIndex(document);
    else if (LoadXmlDataFile(indexPath, document, kLargestIndex) != XmlFileState::Loaded)
        return false;
    for (wxXmlNode* logs = document.GetRoot()->GetChildren(); logs; logs = logs->GetNext()) {
        if (!IsElement(logs, "Logs"))
            continue;
        // An entry for a log file already listed is not added twice, and the file is not
        // rewritten.
        if (LogsListFile(*logs, entry.file))
            return true;
        auto* log = new wxXmlNode(wxXML_ELEMENT_NODE, "Log");
        log->AddAttribute("Began", entry.began);
        log->AddAttribute("Execution", entry.execution);
        log->AddAttribute("Duration", entry.duration);
        log->AddAttribute("Status", entry.status);
        log->AddAttribute("File", entry.file);
        logs->AddChild(log);
        break;
    }
    return SaveXmlFile(document, indexPath, why);
}

bool RecentIndexCleaner::ListsLogFile(const wxString& indexPath, const wxString& logFile)
{
    std::lock_guard<std::mutex> lock(RecentLogsLock());
    wxLogNull quiet;
    wxXmlDocument document;
    if (LoadXmlDataFile(indexPath, document, kLargestIndex) != XmlFileState::Loaded)
        return false;
    for (const wxXmlNode* logs = document.GetRoot()->GetChildren(); logs; logs = logs->GetNext()) {
        if (IsElement(logs, "Logs") && LogsListFile(*logs, logFile))
            return true;
    }
    return false;
}

bool RecentIndexCleaner::IsTheLogFolder(const wxString& named)
{
    const auto known = checkedFolders.find(named);
    if (known != checkedFolders.end())
        return known->second;
    // An empty resolvedFolder matches no folder; each distinct folder text is resolved once and
    // the answer cached.
    const bool same = !resolvedFolder.empty() && Resolved(named) == resolvedFolder;
    checkedFolders.emplace(named, same);
    return same;
}

bool RecentIndexCleaner::OwnLogFileFacts(const wxString& path, FileFacts& facts)
{
    // Only an absolute path without a NUL character is considered; since it starts with the
    // separator, find_last_of below always finds one.
    if (path.empty() || path[0] != kPathSeparator || path.find(wxUniChar(0)) != wxString::npos)
        return false;
    const size_t last = path.find_last_of(kPathSeparator);
    const wxString name = path.substr(last + 1);
    // Log files are text files; the index itself, "recent.qvr", never is one.
    if (!name.EndsWith(".txt") || !IsTheLogFolder(path.substr(0, last + 1)))
        return false;
    const std::string bytes = NativePath(path);
    struct stat info {};
    // lstat reports a link as a link, so S_ISREG rejects links as well as folders and devices.
    if (bytes.size() >= PATH_MAX || ::lstat(bytes.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    facts.modifiedMilliseconds =
        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000 + static_cast<int64_t>(info.st_mtim.tv_nsec) / 1000000;
    facts.size = static_cast<uint64_t>(info.st_size);
    facts.mode = info.st_mode & 07777;
    return true;
}

wxString RecentIndexCleaner::BroughtAlong(const wxString& path) const
{
    const wxString namedFolder = WithoutTrailingSeparator(ParentFolder(path));
    // The path's folder must carry the job folder's own last name and sit in some user's default
    // logs folder; then only the file name is kept, so ".../Job1/x.txt" there becomes folder +
    // "x.txt".
    if (LastPathComponent(namedFolder) != LastPathComponent(WithoutTrailingSeparator(folder)) ||
        !IsDefaultLogsFolderOfAnyUser(ParentFolder(namedFolder)))
        return wxString();
    return folder + LastPathComponent(path);
}

wxString RecentIndexCleaner::FindLogFile(const wxString& path, FileFacts& facts)
{
    if (OwnLogFileFacts(path, facts))
        return path;
    const wxString here = BroughtAlong(path);
    return !here.empty() && OwnLogFileFacts(here, facts) ? here : wxString();
}

wxString RecentIndexCleaner::LogFileHere(const wxString& path)
{
    FileFacts facts;
    return FindLogFile(path, facts);
}

bool RecentIndexCleaner::IsOwnLogFile(const wxString& path)
{
    FileFacts facts;
    return OwnLogFileFacts(path, facts);
}

bool RecentIndexCleaner::DeleteLogFile(const wxString& path)
{
    return IsOwnLogFile(path) && ::unlink(NativePath(path).c_str()) == 0;
}

std::vector<PastOperationRow> RecentIndexCleaner::Fill(const LogCleanupLimits& limits, const wxDateTime& now)
{
    std::vector<PastOperationRow> rows;
    std::lock_guard<std::mutex> lock(RecentLogsLock());
    wxLogNull quiet;
    wxXmlDocument document;
    if (LoadXmlDataFile(indexPath, document, kLargestIndex) != XmlFileState::Loaded)
        return rows;

    const int64_t nowMilliseconds = now.GetValue().GetValue();
    std::vector<std::pair<wxXmlNode*, wxXmlNode*>> deleted;
    for (wxXmlNode* logs = document.GetRoot()->GetChildren(); logs; logs = logs->GetNext()) {
        if (logs->GetType() != wxXML_ELEMENT_NODE || logs->GetName() != "Logs")
            continue;
        for (wxXmlNode* log = logs->GetChildren(); log; log = log->GetNext()) {
            if (log->GetType() != wxXML_ELEMENT_NODE || log->GetName() != "Log")
                continue;
            wxDateTime began;
            // An entry whose Began does not parse in the form "2016-05-14-13:45:10" gets no row
            // and stays in the index.
            if (!began.ParseISOCombined(Attribute(log, "Began"), '-'))
                continue;
            PastOperationRow row{FormatDateTime(began), Attribute(log, "Execution"), Attribute(log, "Duration"),
                                 Attribute(log, "Status"), Attribute(log, "File")};
            row.beganValue = SortValue::Of(began);
            int64_t seconds = 0;
            if (ParseDuration(row.duration, seconds))
                row.durationValue = SortValue(seconds);
            FileFacts facts;
            row.file = FindLogFile(row.file, facts);
            if (row.file.empty())
                continue;
            // Only a file that breaks a limit and was really unlinked loses its entry; a failed
            // unlink falls through and the file stays listed.
            if (BreaksLimits(limits, nowMilliseconds, facts.modifiedMilliseconds, facts.size) &&
                ::unlink(NativePath(row.file).c_str()) == 0) {
                // Removals wait until the walk is over, since the loop still needs each node's
                // GetNext.
                deleted.emplace_back(logs, log);
                continue;
            }
            // Any group or others bit makes the file private; files already 0600 or stricter are
            // not touched.
            if ((facts.mode & 077) != 0)
                MakeLogPrivate(row.file);
            rows.push_back(std::move(row));
        }
    }
    for (const auto& [logs, log] : deleted) {
        logs->RemoveChild(log);
        delete log;
    }
    // The index is saved back even when nothing was removed, and the rows are returned whether or
    // not the save succeeds.
    SaveXmlFile(document, indexPath);
    return rows;
}
