// The job half of SettingsFileParser: the job files, their element tree and
// the loading of every job file at start-up.

#include "core/SettingsFileParser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include "core/AppendUnlisted.h"
#include "core/DataFileLimits.h"
#include "core/Format.h"
#include "core/JobFileSteps.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/XmlFile.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/JobTitle.h"
#include "jobs/JobValidity.h"
#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "core/RecordedNames.h"

namespace {

const wxString kJobFileExtension = ".quorveljob";

const char kInvalidValuesText[] =
    "It appears that the job: \"%s\" holds invalid values.\n"
    "It may simply also be a job created with an older version of Quorvel.\n"
    "An edit dialog will pop up to help you correct the issue.";
const char kInvalidValuesCaption[] = "Error: Missing or incomplete job information.";
const char kTitleInUseText[] =
    "The job \"%s\" in the file \"%s\" was not loaded: its title already belongs to another job.";
const char kCorrectedTitleInUseText[] =
    "The corrected job \"%s\" was not saved: its title already belongs to another job.\n"
    "The file \"%s\" was left as it was.";
const char kTitleInUseCaption[] = "Error: Duplicate job title.";
const char kNotWrittenText[] =
    "The corrected job \"%s\" could not be written to \"%s\".\n"
    "The file \"%s\" was left as it was.";
const char kNotWrittenCaption[] = "Error: Job file not written.";

// The start-up notification: the folder, then one line per file by name.
const char kNotLoadedText[] = "Some job files in \"%s\" were not loaded:";
const char kFolderNotReadText[] = "The folder could not be read.";
const char kUnreadableText[] = "\"%s\" could not be read; it was left where it is.";
const char kNotKeptAsideText[] = "\"%s\" is damaged and could not be set aside.";
const char kKeptAsideText[] = "\"%s\" was damaged and is set aside as \"%s\".";
const char kNotRenamedText[] =
    "\"%s\" holds the job \"%s\" but could not be renamed \"%s\"; it was left as it is.";
const char kSecondFileText[] =
    "\"%s\" holds the job \"%s\" too, which was loaded from \"%s\"; it was left as it is.";
const char kSecondFileOfUnlistedJobText[] = "\"%s\" holds the job \"%s\" too; it was left as it is.";

// ---- What the job files need of the rest of the program ----

SettingsFileParser::JobCollectionSteps& Steps()
{
    static SettingsFileParser::JobCollectionSteps steps;
    return steps;
}

SettingsFileParser::ImportStep& JobsImport()
{
    static SettingsFileParser::ImportStep step = &SettingsFileParser::ImportJobsFromPreviousVersion;
    return step;
}

using job_files::AddToJobList;
using job_files::IsTitleListed;
using job_files::ListedJobs;

bool EditInJobEditor(Job& job)
{
    return Steps().editJob ? Steps().editJob(job) : JobManager::Instance()->EditJob(job);
}

void ShowError(const wxString& text, const wxString& caption)
{
    UserMessages::Error(text, caption);
}

// ---- Writing ----

void AddOption(wxXmlNode* parent, const wxString& name, const wxString& value)
{
    SettingsFileParser::AddOptionElement(parent, name, value);
}

// A container whose n-th child (from 1) is named by `itemFormat` and n.
void AddNumberedList(wxXmlNode* parent, const wxString& name, const char* itemFormat,
                     const std::vector<wxString>& items)
{
    wxXmlNode* list = AddElement(parent, name);
    int number = 0;
    for (const wxString& item : items)
        AddOption(list, wxString::Format(itemFormat, ++number), item);
}

// Folders and files are written in their recorded form (core/RecordedNames.h):
// a folder's name may be any bytes.
std::vector<wxString> RecordedNames(const std::vector<wxString>& paths)
{
    std::vector<wxString> recorded;
    recorded.reserve(paths.size());
    for (const wxString& path : paths)
        recorded.push_back(RecordedName(path));
    return recorded;
}

void AddBasics(wxXmlNode* jobElement, const Job& job)
{
    wxXmlNode* basics = AddElement(jobElement, "Basics");
    AddOption(basics, "Title", job.GetTitle());
    AddOption(basics, "Description", job.GetDescription());
    AddOption(basics, "JobFolder", RecordedName(job.GetSource()));
    AddOption(basics, "BackupLocation", RecordedName(job.GetDestination()));
    AddOption(basics, "ArchiveCompressionLevel", IntToString(job.GetCompressionLevel()));
    AddOption(basics, "JobDataType", IntToString(job.GetDataType()));
    AddOption(basics, "UseVss", BoolToString(job.GetUseVss()));
    AddOption(basics, "FileComparisonMode", IntToString(job.GetComparisonMode()));
}

void AddJobDays(wxXmlNode* partElement, const std::vector<wxString>& days)
{
    wxXmlNode* element = AddElement(partElement, "JobDays");
    for (const wxString& day : days) {
        // An attribute may stand only once in an element; a day chosen twice
        // would make the file unreadable.
        if (!element->HasAttribute(day))
            element->AddAttribute(day, "1");
    }
}

void AddSchedulePart(wxXmlNode* scheduleElement, const wxString& name, const SchedulePart& part)
{
    wxXmlNode* element = AddElement(scheduleElement, name);
    AddOption(element, "Enabled", BoolToString(part.enabled));
    AddOption(element, "Hour", IntToString(part.GetHour()));
    AddOption(element, "Minute", IntToString(part.GetMinute()));
    AddOption(element, "Second", IntToString(part.GetSecond()));
    AddOption(element, "IntervalHour", IntToString(part.GetIntervalHour()));
    AddOption(element, "IntervalMinute", IntToString(part.GetIntervalMinute()));
    AddOption(element, "IntervalSecond", IntToString(part.GetIntervalSecond()));
    AddOption(element, "DailyBackupOption", BoolToString(part.daily));
    AddOption(element, "WeeklyBackupOption", BoolToString(part.weekly));
    AddOption(element, "CertainDaysBackupOption", BoolToString(part.certainDays));
    AddOption(element, "OnceDailyFrequency", BoolToString(part.onceDaily));
    AddOption(element, "IntervalsFrequency", BoolToString(part.intervals));
    AddJobDays(element, part.jobDays);
}

void AddSchedules(wxXmlNode* jobElement, const std::vector<Schedule>& schedules)
{
    wxXmlNode* list = AddElement(jobElement, "Schedules");
    for (const Schedule& schedule : schedules) {
        wxXmlNode* element = AddElement(list, "Schedule");
        element->AddAttribute("option", schedule.GetTitle());
        wxXmlNode* basic = AddElement(element, "Basic");
        AddOption(basic, "Description", schedule.GetDescription());
        AddOption(basic, "Enabled", BoolToString(schedule.enabled));
        AddSchedulePart(element, "Full", schedule.GetFull());
        AddSchedulePart(element, "Incremental", schedule.GetIncremental());
        AddSchedulePart(element, "Differential", schedule.GetDifferential());
    }
}

// ---- Reading ----

// Visits `first` and its following siblings that are elements.
template <class Visit>
void ForEachElementFrom(const wxXmlNode* first, Visit visit)
{
    for (const wxXmlNode* node = first; node; node = node->GetNext()) {
        if (node->GetType() == wxXML_ELEMENT_NODE)
            visit(*node);
    }
}

int32_t CompressionLevelOf(const wxString& text)
{
    const int32_t level = StringToInt(text);
    return level < 1 || level > 9 ? 5 : level;
}

void ReadBasics(const wxXmlNode& basics, Job& job)
{
    ForEachElementFrom(basics.GetChildren(), [&](const wxXmlNode& element) {
        const wxString name = element.GetName();
        const wxString value = OptionOf(element);
        if (name == "Title") {
            if (!value.empty())
                job.SetTitle(value);
        } else if (name == "Description") {
            job.SetDescription(value);
        } else if (name == "JobFolder") {
            job.SetSource(NameOfRecord(value));
        } else if (name == "BackupLocation") {
            job.SetDestination(NameOfRecord(value));
        } else if (name == "ArchiveCompressionLevel") {
            job.SetCompressionLevel(CompressionLevelOf(value));
        } else if (name == "JobDataType") {
            job.SetDataType(static_cast<JobDataType>(StringToInt(value)));
        } else if (name == "FileComparisonMode") {
            job.SetComparisonMode(static_cast<FileComparisonMode>(StringToInt(value)));
        } else if (name == "UseVss") {
            job.SetUseVss(StringToBool(value));
        }
    });
}

void ReadScheduleBasic(const wxXmlNode& basic, Schedule& schedule)
{
    ForEachElementFrom(basic.GetChildren(), [&](const wxXmlNode& element) {
        if (element.GetName() == "Description")
            schedule.SetDescription(OptionOf(element));
        else if (element.GetName() == "Enabled")
            schedule.SetEnabled(StringToBool(OptionOf(element)));
    });
}

// Every child of "Schedules" is a schedule, whatever its name; one equal to
// a schedule read before is dropped.
void ReadSchedules(const wxXmlNode& schedules, Job& job)
{
    std::vector<Schedule> read;
    ForEachElementFrom(schedules.GetChildren(), [&](const wxXmlNode& scheduleElement) {
        Schedule schedule;
        schedule.SetTitle(OptionOf(scheduleElement));
        ForEachElementFrom(scheduleElement.GetChildren(), [&](const wxXmlNode& element) {
            const wxString name = element.GetName();
            if (name == "Basic")
                ReadScheduleBasic(element, schedule);
            else if (name == "Full")
                SettingsFileParser::ReadSchedulePart(element.GetChildren(), schedule.GetFull());
            else if (name == "Incremental")
                SettingsFileParser::ReadSchedulePart(element.GetChildren(), schedule.GetIncremental());
            else if (name == "Differential")
                SettingsFileParser::ReadSchedulePart(element.GetChildren(), schedule.GetDifferential());
        });
        read.push_back(std::move(schedule));
    });
    job.AddSchedules(std::move(read));
}

// The n-th child (from 1) is taken only when it is named by `itemFormat`
// and n; a child with another name is skipped but counted. A text that
// `list` holds already is not added again.
// With `paths`, the items are paths in their recorded form.
void ReadNumberedList(const wxXmlNode& element, const char* itemFormat, std::vector<wxString>& list,
                      bool paths = false)
{
    std::vector<wxString> read;
    int number = 0;
    ForEachElementFrom(element.GetChildren(), [&](const wxXmlNode& item) {
        if (item.GetName() == wxString::Format(itemFormat, ++number))
            read.push_back(paths ? NameOfRecord(OptionOf(item)) : OptionOf(item));
    });
    AppendUnlisted(list, std::move(read));
}

void ReadJobDays(const wxXmlNode& element, SchedulePart& part)
{
    for (const wxString& day : SchedulePart::GetWeekDayNames()) {
        if (StringToBool(element.GetAttribute(day, wxString())))
            part.AddJobDay(day);
    }
}

// ---- Checking ----

bool IsSameFile(const wxString& first, const wxString& second)
{
    return wxFileName(first).SameAs(wxFileName(second));
}

// Removes the file at `path` (a link to a file counts as one) when there is
// one; anything else there is no job file and stays. False, with the file
// and the reason in `why`, when the file is still there.
bool RemoveFile(const wxString& path, wxString* why = nullptr)
{
    if (platform::ClassifyEntry(path).kind != platform::EntryKind::File)
        return true;
    if (platform::RemoveFileDurably(path))
        return true;
    const int error = errno;
    if (why)
        *why = wxString::Format("cannot remove %s: %s", path, std::strerror(error));
    return false;
}

// False, with the reason in `why`, for a title that names no job file.
bool NoJobFileOf(const wxString& title, wxString* why)
{
    if (why)
        *why = wxString::Format("the title \"%s\" cannot name a job file", title);
    return false;
}

// The job of `path` after the editor: written to the file of its (maybe
// new) title, and the old file removed when that is another file. The file
// of a job still holding invalid values is left exactly as it was, so that
// nothing the reader skipped is lost.
void StoreCorrectedJob(const Job& job, const wxString& path)
{
    const wxString newPath = SettingsFileParser::JobFilePath(job.GetTitle());
    const bool isOwnFile = IsSameFile(newPath, path);
    if (IsTitleListed(job.GetTitle()) || (!isOwnFile && wxFileExists(newPath))) {
        ShowError(wxString::Format(kCorrectedTitleInUseText, job.GetTitle(), path), kTitleInUseCaption);
        return;
    }
    if (!SettingsFileParser::SaveJobDocument(job, newPath)) {
        ShowError(wxString::Format(kNotWrittenText, job.GetTitle(), newPath, path), kNotWrittenCaption);
        return;
    }
    if (!isOwnFile)
        RemoveFile(path);
}

XmlFileState ReadJob(const wxString& path, Job& job)
{
    wxXmlDocument document;
    const XmlFileState state = LoadXmlDataFile(path, document, DataFileLimits::kJobFile);
    if (state == XmlFileState::Loaded)
        SettingsFileParser::XmlToJob(document.GetRoot()->GetChildren(), job);
    return state;
}

bool IsJobFileName(const wxString& name)
{
    return name.EndsWith(kJobFileExtension);
}

// The new files that saves of job files left in the jobs folder when the
// program ended before they took their names: also those of a title no job
// is saved under again (a job retitled since).
void RemoveNewJobFilesLeft()
{
    platform::RemoveNewFilesLeftIn(JobsFolder(), IsJobFileName);
}

// The job files of a listing of `folder`: regular files (or links to one)
// whose names end in the extension, in name order. Files that an
// interrupted atomic write left behind end otherwise and are not taken.
std::vector<wxString> JobFileNames(const wxString& folder, const platform::FolderListing& listing)
{
    std::vector<wxString> names;
    for (const wxString& name : listing.names) {
        if (IsJobFileName(name) && platform::ClassifyEntry(folder + name).kind == platform::EntryKind::File)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool IsDamaged(XmlFileState state)
{
    return state == XmlFileState::Damaged || state == XmlFileState::TooLarge;
}

// A file that could not be parsed, or is far larger than any job file,
// would be read in vain at every start, and a new job of its title would
// write over it: it is set aside. False when it could not be.
bool SetAsideWhenDamaged(const wxString& path, XmlFileState state)
{
    return !IsDamaged(state) || !KeepFileAside(path).empty();
}

// The checks and the listing of a job read from `path`, as LoadJobFromFile
// describes them.
bool ListReadJob(Job& job, const wxString& path)
{
    if (job.IsDisabled())
        job.SetStatus(JobStatusDisabled);
    if (HoldsInvalidValues(job)) {
        ShowError(wxString::Format(kInvalidValuesText, job.GetTitle()), kInvalidValuesCaption);
        if (EditInJobEditor(job) && !HoldsInvalidValues(job))
            StoreCorrectedJob(job, path);
        return false;
    }
    if (IsTitleListed(job.GetTitle())) {
        ShowError(wxString::Format(kTitleInUseText, job.GetTitle(), path), kTitleInUseCaption);
        return false;
    }
    return AddToJobList(job);
}

struct JobFileRead {
    wxString name;
    wxString path;
    XmlFileState state;
    Job job;
    // For the file a title's job is loaded from: whether the job may be
    // loaded from where the file is now (MoveToTitleFile), and whether it
    // was listed.
    bool inPlace = false;
    bool listed = false;
};

// Every job file of a listing of `folder`, read, in name order.
std::vector<JobFileRead> ReadJobFiles(const wxString& folder, const platform::FolderListing& listing)
{
    std::vector<JobFileRead> files;
    for (const wxString& name : JobFileNames(folder, listing)) {
        files.push_back({name, folder + name, XmlFileState::Missing, Job()});
        files.back().state = ReadJob(files.back().path, files.back().job);
    }
    return files;
}

// For each valid title that the read files hold, the file its job is
// loaded from: the one named by the title, else the first in name order.
std::map<wxString, JobFileRead*> FilesToLoad(std::vector<JobFileRead>& files)
{
    std::map<wxString, JobFileRead*> chosen;
    for (JobFileRead& file : files) {
        const wxString& title = file.job.GetTitle();
        if (file.state != XmlFileState::Loaded || !IsValidJobTitle(title))
            continue;
        if (chosen.count(title) == 0 || file.path == SettingsFileParser::JobFilePath(title))
            chosen[title] = &file;
    }
    return chosen;
}

// A listed job's changes are saved to, and its deletion removes, the file
// named by its title: a job loaded from another file is moved there, unless
// anything lies there already. False, with the file left as it is, when it
// is not in its place. The file of a job holding invalid values stays
// where it is: the job goes to the editor, whose correction is written to
// the title's file.
bool MoveToTitleFile(JobFileRead& file)
{
    const wxString& title = file.job.GetTitle();
    const wxString titlePath = SettingsFileParser::JobFilePath(title);
    if (file.path == titlePath || HoldsInvalidValues(file.job))
        return true;
    if (SettingsFileParser::JobFileExists(title) || !platform::RenameDurably(file.path, titlePath))
        return false;
    file.path = titlePath;
    file.name = titlePath.AfterLast(kPathSeparator);
    return true;
}

// Names each file that could not be read in `lines`, and sets aside each
// damaged one, naming it there when that failed. Returns the names the
// files set aside were given.
std::vector<wxString> NameUnreadableAndSetAsideDamaged(const std::vector<JobFileRead>& files,
                                                       std::vector<wxString>& lines)
{
    std::vector<wxString> setAside;
    for (const JobFileRead& file : files) {
        if (file.state == XmlFileState::Unreadable)
            lines.push_back(wxString::Format(kUnreadableText, file.name));
        if (!IsDamaged(file.state))
            continue;
        const wxString aside = KeepFileAside(file.path);
        if (aside.empty())
            lines.push_back(wxString::Format(kNotKeptAsideText, file.name));
        else
            setAside.push_back(aside.AfterLast(kPathSeparator));
    }
    return setAside;
}

// MoveToTitleFile for each file a job is to be loaded from; one that stays
// where it is is named in `lines`, and its job is not loaded.
void MoveToTitleFiles(const std::map<wxString, JobFileRead*>& toLoad, std::vector<wxString>& lines)
{
    for (const auto& [title, file] : toLoad) {
        file->inPlace = MoveToTitleFile(*file);
        if (!file->inPlace) {
            const wxString titleFile = SettingsFileParser::JobFilePath(title).AfterLast(kPathSeparator);
            lines.push_back(wxString::Format(kNotRenamedText, file->name, title, titleFile));
        }
    }
}

// The line of the start-up notification for another file of the title
// whose job was to be loaded from `loaded`.
wxString SecondFileLine(const JobFileRead& file, const JobFileRead& loaded)
{
    if (loaded.listed)
        return wxString::Format(kSecondFileText, file.name, file.job.GetTitle(), loaded.name);
    return wxString::Format(kSecondFileOfUnlistedJobText, file.name, file.job.GetTitle());
}

// The damaged job files set aside, at an earlier start (among the names
// `listed` in the Jobs folder) or at this one, in name order.
std::vector<wxString> KeptAsideLines(const std::vector<wxString>& listed, const std::vector<wxString>& setAside)
{
    std::vector<wxString> lines;
    std::vector<wxString> names = listed;
    names.insert(names.end(), setAside.begin(), setAside.end());
    std::sort(names.begin(), names.end());
    for (const wxString& name : names) {
        const wxString before = NameBeforeKeptAside(name);
        if (IsJobFileName(before))
            lines.push_back(wxString::Format(kKeptAsideText, before, name));
    }
    return lines;
}

// Start-up problems are told in one notification.
void NotifyNotLoaded(const wxString& folder, const std::vector<wxString>& lines)
{
    if (lines.empty())
        return;
    wxString text = wxString::Format(kNotLoadedText, folder);
    for (const wxString& line : lines)
        text << "\n" << line;
    Manager::Instance()->GetLogger()->AddNotificationWithBalloon(text);
}

}  // namespace

std::vector<Job> job_files::ListedJobs()
{
    return Steps().listedJobs ? Steps().listedJobs() : JobManager::Instance()->GetJobs();
}

bool job_files::AddToJobList(Job& job)
{
    return Steps().addJob ? Steps().addJob(job) : JobManager::Instance()->AddJob(job, -1);
}

bool job_files::IsTitleListed(const wxString& title)
{
    const std::vector<Job> jobs = ListedJobs();
    return std::any_of(jobs.begin(), jobs.end(), [&](const Job& job) { return job.GetTitle() == title; });
}

bool job_files::CanJoinList(const Job& job)
{
    return IsValidJobTitle(job.GetTitle()) && job.HasFullPathDestination() && !IsTitleListed(job.GetTitle());
}

wxString SettingsFileParser::JobFilePath(const wxString& title)
{
    if (!IsValidJobTitle(title))
        return wxString();
    return JobsFolder() + title + kJobFileExtension;
}

bool SettingsFileParser::SaveJobFile(const Job& job, wxString* why)
{
    const wxString path = JobFilePath(job.GetTitle());
    if (path.empty())
        return NoJobFileOf(job.GetTitle(), why);
    RemoveNewJobFilesLeft();
    return SaveJobDocument(job, path, why);
}

bool SettingsFileParser::SaveJobDocument(const Job& job, const wxString& path, wxString* why)
{
    wxXmlDocument document;
    document.SetVersion("1.0");
    document.SetFileEncoding("UTF-8");
    wxXmlNode* root = new wxXmlNode(wxXML_ELEMENT_NODE, "Job");
    document.SetRoot(root);
    JobToXml(job, root);
    return SaveXmlFile(document, path, why);
}

bool SettingsFileParser::SaveAllJobFiles()
{
    bool allWritten = true;
    for (const Job& job : ListedJobs())
        allWritten = SaveJobFile(job) && allWritten;
    return allWritten;
}

bool SettingsFileParser::DeleteJobFile(const Job& job, wxString* why)
{
    const wxString path = JobFilePath(job.GetTitle());
    if (path.empty())
        return NoJobFileOf(job.GetTitle(), why);
    return RemoveFile(path, why);
}

bool SettingsFileParser::MoveJobFile(const wxString& title, const wxString& newTitle, wxString* why)
{
    const wxString path = JobFilePath(title);
    const wxString newPath = JobFilePath(newTitle);
    if (path.empty() || newPath.empty())
        return NoJobFileOf(path.empty() ? title : newTitle, why);
    if (platform::ClassifyEntry(path).kind != platform::EntryKind::File || platform::RenameDurably(path, newPath))
        return true;
    const int error = errno;
    if (why)
        *why = wxString::Format("cannot rename %s to %s: %s", path, newPath, std::strerror(error));
    return false;
}

bool SettingsFileParser::JobFileExists(const wxString& title)
{
    const wxString path = JobFilePath(title);
    struct stat info {};
    return !path.empty() && ::lstat(path.fn_str(), &info) == 0;
}

bool SettingsFileParser::ReadJobFile(const wxString& path, Job& job)
{
    return ReadJob(path, job) == XmlFileState::Loaded;
}

bool SettingsFileParser::LoadJobFromFile(const wxString& path)
{
    Job job;
    const XmlFileState state = ReadJob(path, job);
    SetAsideWhenDamaged(path, state);
    return state == XmlFileState::Loaded && ListReadJob(job, path);
}

void SettingsFileParser::LoadJobs()
{
    const wxString folder = JobsFolder();
    RemoveNewJobFilesLeft();
    const platform::FolderListing listing = platform::ListFolder(folder);
    // What could not be loaded comes first, then the other files of a
    // title, which are left alone.
    std::vector<wxString> notLoaded;
    if (!listing.opened)
        notLoaded.push_back(kFolderNotReadText);
    std::vector<JobFileRead> files = ReadJobFiles(folder, listing);
    // Damaged files are set aside first: the file of a title that one took
    // is free then for the job of that title.
    const std::vector<wxString> setAside = NameUnreadableAndSetAsideDamaged(files, notLoaded);
    const std::map<wxString, JobFileRead*> toLoad = FilesToLoad(files);
    MoveToTitleFiles(toLoad, notLoaded);
    // Each other file of a title, with the file its job is loaded from;
    // told once the listing has shown whether that job was listed.
    std::vector<std::pair<const JobFileRead*, const JobFileRead*>> otherFiles;
    for (JobFileRead& file : files) {
        if (file.state != XmlFileState::Loaded)
            continue;
        // A job whose title is not valid has no other file of its title:
        // it goes to the editor to be corrected.
        const auto loaded = toLoad.find(file.job.GetTitle());
        if (loaded != toLoad.end() && loaded->second != &file) {
            otherFiles.emplace_back(&file, loaded->second);
            continue;
        }
        if (loaded == toLoad.end() || file.inPlace)
            file.listed = ListReadJob(file.job, file.path);
        // Listed jobs are copies: what was read goes as it is done with.
        file.job = Job();
    }
    const std::vector<wxString> keptAside = KeptAsideLines(listing.names, setAside);
    notLoaded.insert(notLoaded.end(), keptAside.begin(), keptAside.end());
    for (const auto& [file, loaded] : otherFiles)
        notLoaded.push_back(SecondFileLine(*file, *loaded));
    NotifyNotLoaded(folder, notLoaded);
    if (JobsImport())
        JobsImport()();
}

SettingsFileParser::ImportStep SettingsFileParser::ReplaceJobsImport(ImportStep step)
{
    std::swap(JobsImport(), step);
    return step;
}

bool SettingsFileParser::DeleteShellVerb(const wxString& fileClass, const wxString& verb)
{
    return !fileClass.empty() && !verb.empty();
}

void SettingsFileParser::JobToXml(const Job& job, wxXmlNode* jobElement)
{
    AddBasics(jobElement, job);
    AddSchedules(jobElement, job.GetSchedules());
    AddOption(jobElement, "IncludedFileFilter", job.GetIncludedFileFilter());
    AddOption(jobElement, "ExcludedFileFilter", job.GetExcludedFileFilter());
    AddNumberedList(jobElement, "ExcludedFiles", "File%d", RecordedNames(job.GetExcludedFiles()));
    AddNumberedList(jobElement, "ExcludedFolders", "Folder%d", RecordedNames(job.GetExcludedFolders()));
    AddNumberedList(jobElement, "PreBackupActions", "PreBackupAction%d", job.GetPreBackupActions());
    AddNumberedList(jobElement, "PostBackupActions", "PostBackupAction%d", job.GetPostBackupActions());
}

void SettingsFileParser::XmlToJob(const wxXmlNode* firstChild, Job& job)
{
    ForEachElementFrom(firstChild, [&](const wxXmlNode& element) {
        const wxString name = element.GetName();
        if (name == "Basics")
            ReadBasics(element, job);
        else if (name == "Schedules")
            ReadSchedules(element, job);
        else if (name == "IncludedFileFilter")
            job.SetIncludedFileFilter(OptionOf(element));
        else if (name == "ExcludedFileFilter")
            job.SetExcludedFileFilter(OptionOf(element));
        else if (name == "ExcludedFiles")
            ReadNumberedList(element, "File%d", job.GetExcludedFiles(), true);
        else if (name == "ExcludedFolders")
            ReadNumberedList(element, "Folder%d", job.GetExcludedFolders(), true);
        else if (name == "PreBackupActions")
            ReadNumberedList(element, "PreBackupAction%d", job.GetPreBackupActions());
        else if (name == "PostBackupActions")
            ReadNumberedList(element, "PostBackupAction%d", job.GetPostBackupActions());
    });
}

void SettingsFileParser::ReadSchedulePart(const wxXmlNode* firstChild, SchedulePart& part)
{
    ForEachElementFrom(firstChild, [&](const wxXmlNode& element) {
        const wxString name = element.GetName();
        const wxString value = OptionOf(element);
        if (name == "Enabled")
            part.enabled = StringToBool(value);
        else if (name == "DailyBackupOption")
            part.daily = StringToBool(value);
        else if (name == "CertainDaysBackupOption")
            part.certainDays = StringToBool(value);
        else if (name == "WeeklyBackupOption")
            part.weekly = StringToBool(value);
        else if (name == "OnceDailyFrequency")
            part.onceDaily = StringToBool(value);
        else if (name == "IntervalsFrequency")
            part.intervals = StringToBool(value);
        else if (name == "Hour")
            part.SetHour(StringToInt(value));
        else if (name == "Minute")
            part.SetMinute(StringToInt(value));
        else if (name == "Second")
            part.SetSecond(StringToInt(value));
        else if (name == "IntervalHour")
            part.SetIntervalHour(StringToInt(value));
        else if (name == "IntervalMinute")
            part.SetIntervalMinute(StringToInt(value));
        else if (name == "IntervalSecond")
            part.SetIntervalSecond(StringToInt(value));
        else if (name == "JobDays")
            ReadJobDays(element, part);
    });
}

void SettingsFileParser::AddOptionElement(wxXmlNode* parent, const wxString& name, const wxString& value)
{
    AddElement(parent, name)->AddAttribute("option", value);
}

SettingsFileParser::JobCollectionSteps SettingsFileParser::ReplaceJobCollectionSteps(JobCollectionSteps steps)
{
    std::swap(Steps(), steps);
    return steps;
}
