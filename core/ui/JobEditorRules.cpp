/*
 * Holds the job editor's decisions apart from its widgets: the mapping between check boxes and
 * stored values in both directions, the checks behind "Save Job", the check and creation of the
 * destination folder, and the merging of copied schedules. Each check returns the first problem it
 * finds, with its message and the page to show, or nullopt when all pass. No function keeps state
 * between calls.
 */
#include "core/ui/JobEditorRules.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include <wx/filefn.h>

#include "core/Paths.h"
#include "core/XmlFile.h"
#include "jobs/BackupAction.h"
#include "jobs/JobTitle.h"

JobDataType DataTypeBoxes::Stored() const
{
    // Later tests override earlier ones, so with Documents and Other both ticked, JobDataOther is
    // stored.
    JobDataType type = JobDataUnset;
    if (audioVideo)
        type = JobDataAudioVideo;
    if (documents)
        type = JobDataDocuments;
    if (other)
        type = JobDataOther;
    return type;
}

DataTypeBoxes DataTypeBoxes::Of(JobDataType type)
{
    // A known type ticks exactly one box; JobDataUnset or any other value ticks none.
    return {type == JobDataAudioVideo, type == JobDataDocuments, type == JobDataOther};
}

// Worked: Audio/Video with Documents gives 6 whatever Other is; Audio/Video alone gives 4, or 5
// with Other; Documents alone gives 9, or 8 with Other; Other alone gives 6.
int PresetCompression(const DataTypeBoxes& types, int current)
{
    if (types.audioVideo && types.documents)
        return 6;
    if (types.audioVideo)
        return types.other ? 5 : 4;
    if (types.documents)
        return types.other ? 8 : 9;
    if (types.other)
        return 6;
    return current;
}

FileComparisonMode ComparisonBoxes::Stored() const
{
    FileComparisonMode mode = ComparisonByteByByte;
    if (sha1)
        mode = ComparisonSha1Hash;
    if (crc)
        mode = ComparisonCrc32Checksum;
    // Byte by byte is tested last, so ticked together with SHA-1 or CRC-32 it still wins; with no
    // box ticked it is the result too.
    if (byteByByte || (!sha1 && !crc))
        mode = ComparisonByteByByte;
    return mode;
}

ComparisonBoxes ComparisonBoxes::Of(FileComparisonMode mode, const ComparisonBoxes& unchanged)
{
    switch (mode) {
    case ComparisonByteByByte:
        return {true, false, false};
    case ComparisonSha1Hash:
        return {false, true, false};
    case ComparisonCrc32Checksum:
        return {false, false, true};
    default:
        // An unknown mode leaves the boxes as the caller had them.
        return unchanged;
    }
}

std::optional<JobSaveProblem> CheckJobBasics(const wxString& title, const wxString& description,
                                             const DataTypeBoxes& types, const wxString& takenBy)
{
    // The order decides which message shows when several apply: the title's own problem, then a
    // clash with another job, then the description, then the data type. All of them point at page
    // 0.
    const wxString problem = JobTitleProblem(title);
    if (!problem.empty())
        return JobSaveProblem{problem, 0};
    if (!takenBy.empty())
        return JobSaveProblem{JobTitleTakenText(title, takenBy), 0};
    if (description.empty())
        return JobSaveProblem{"Please provide a job description.", 0};
    if (!types.Any())
        return JobSaveProblem{"Please select the type of data being backed up.", 0};
    return std::nullopt;
}

std::optional<JobSaveProblem> CheckJobLocations(const wxString& source, const wxString& destination)
{
    // A folder that is not a full path is refused even where it names a
    // folder from here: the job would read or write wherever the program
    // happens to be started.
    if (!IsFullPath(source) || !wxDirExists(source))
        return JobSaveProblem{"Please provide a valid backup source.", 5};
    // A missing destination passes so that the caller can offer to create it. Any other failure of
    // stat is refused unless wxDirExists finds the folder.
    if (!IsFullPath(destination) || !(wxDirExists(destination) || IsMissingDestination(destination)))
        return JobSaveProblem{"Please provide a valid backup destination.", 5};
    return std::nullopt;
}

bool IsMissingDestination(const wxString& destination)
{
    struct stat status {};
    // stat follows links, so a link to nothing also reports ENOENT. errno is read only when stat
    // failed.
    return ::stat(destination.fn_str(), &status) != 0 && errno == ENOENT;
}

wxString MissingDestinationQuestion(const wxString& destination)
{
    return wxString::Format("The destination folder \"%s\" does not exist. Create it?", destination);
}

bool MakeDestinationFolder(const wxString& destination, wxString& why)
{
    // Without its trailing separators, which the library takes for one
    // more, empty, name.
    std::string path(destination.fn_str());
    // Worked: "/backup//" becomes "/backup"; "/" alone is kept because the size must stay above 1.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code error;
    // The error_code overload reports failure in `error` instead of throwing, and a folder that
    // already exists is no error.
    std::filesystem::create_directories(path, error);
    if (!error)
        return true;
    why = wxString(error.message());
    return false;
}

wxString DestinationNotMadeText(const wxString& destination, const wxString& why)
{
    return wxString::Format("The destination folder \"%s\" could not be created: %s.", destination, why);
}

wxString JobTitleTakenBy(const std::vector<Job>& jobs, const wxString& editedTitle, const wxString& title)
{
    for (const Job& job : jobs) {
        // The edited job is skipped by its original title, so it never clashes with itself.
        if (!editedTitle.empty() && job.GetTitle() == editedTitle)
            continue;
        if (JobTitleClashes(title, editedTitle, job.GetTitle()))
            return job.GetTitle();
    }
    return wxString();
}

wxString HeldControlCharacterText(const wxString& field)
{
    return field + " can't contain control characters other than tabs and line breaks.";
}

namespace {

// The field's problem when one of `texts` cannot be held.
std::optional<JobSaveProblem> CheckTexts(const std::vector<wxString>& texts, const char* field, int page)
{
    for (const wxString& text : texts) {
        // The first failing text stops the search, so each field gives at most one message.
        if (!IsXmlText(text))
            return JobSaveProblem{HeldControlCharacterText(field), page};
    }
    return std::nullopt;
}

}  // namespace

std::optional<JobSaveProblem> CheckJobTexts(const Job& job)
{
    std::vector<wxString> scheduleTitles;
    std::vector<wxString> scheduleDescriptions;
    for (const Schedule& schedule : job.GetSchedules()) {
        scheduleTitles.push_back(schedule.GetTitle());
        scheduleDescriptions.push_back(schedule.GetDescription());
    }
    // The rows are in page order, so the problem on the earliest page is reported first.
    const struct {
        std::vector<wxString> texts;
        const char* field;
        int page;
    } fields[] = {
        {{job.GetDescription()}, "The job description", 0},
        {scheduleTitles, "A schedule's title", 1},
        {scheduleDescriptions, "A schedule's description", 1},
        {job.GetPreBackupActions(), "A pre-backup action", 2},
        {job.GetPostBackupActions(), "A post-backup action", 2},
        {{job.GetIncludedFileFilter()}, "The include file filters", 3},
        {{job.GetExcludedFileFilter()}, "The exclude file filters", 3},
    };
    for (const auto& each : fields) {
        if (auto problem = CheckTexts(each.texts, each.field, each.page))
            return problem;
    }
    return std::nullopt;
}

int StoredCompressionLevel(int sliderValue)
{
    // Worked: 0 or 10 becomes 5; 7 stays 7.
    return sliderValue >= 1 && sliderValue <= 9 ? sliderValue : 5;
}

namespace {

bool HasScheduleTitled(const Job& job, const wxString& title)
{
    const std::vector<Schedule>& schedules = job.GetSchedules();
    return std::any_of(schedules.begin(), schedules.end(),
                       [&](const Schedule& present) { return present.GetTitle() == title; });
}

// Equal but for the tick: the user may have ticked a copy made before.
bool HasSchedule(const Job& job, const Schedule& schedule)
{
    const std::vector<Schedule>& schedules = job.GetSchedules();
    return std::any_of(schedules.begin(), schedules.end(), [&](Schedule present) {
        // `present` is a copy taken by value, so setting its tick leaves the job's schedule
        // untouched; == then compares everything else.
        present.SetEnabled(schedule.enabled);
        return present == schedule;
    });
}

}  // namespace

void CopySchedulesInto(Job& target, const std::vector<Schedule>& schedules)
{
    for (Schedule copy : schedules) {
        // Every copy is added disabled, whatever its tick in the source.
        copy.SetEnabled(false);
        const wxString title = copy.GetTitle();
        // Copies added earlier in this call count as present, so two equal schedules in
        // `schedules` add only one.
        if (!HasScheduleTitled(target, title)) {
            target.AddSchedule(copy);
            continue;
        }
        // Copied before under its own title.
        if (HasSchedule(target, copy))
            continue;
        // Schedules are told apart by their titles: a copy takes the first
        // free one of "T - duplicate", "T - duplicate 2", ... unless it is
        // already there under one of them (copied before).
        const wxString duplicate = title + " - duplicate";
        // Worked: when T and "T - duplicate" are held by different schedules, the loop tries "T -
        // duplicate", then "T - duplicate 2", and adds the copy there. The loop stops at the first
        // title that either holds an equal schedule or is free.
        for (int number = 1;; ++number) {
            copy.SetTitle(number == 1 ? duplicate : wxString::Format("%s %d", duplicate, number));
            if (HasSchedule(target, copy))
                break;
            if (!HasScheduleTitled(target, copy.GetTitle())) {
                target.AddSchedule(copy);
                break;
            }
        }
    }
}

bool IsRefusedPreBackupAction(const wxString& action)
{
    // An action is refused when it contains the placeholder anywhere.
    return action.Contains(BackupAction::FilePlaceholder);
}

bool IsFolderHintShown(const wxString& typedFolder)
{
    // Text of whitespace alone counts as empty, so the hint stays while the field holds only
    // spaces.
    return typedFolder.Strip(wxString::both).empty();
}
