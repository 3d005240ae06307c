// The import of what a previous version of the program kept in its
// configuration store (the registry on Windows) instead of in files: its
// settings and its jobs. There is no such store on this platform; the code
// reads any wxConfigBase put in place with ReplacePreviousVersionStore.

#include <functional>
#include <utility>
#include <vector>

#include <wx/config.h>

#include "core/ConfigManager.h"
#include "core/ImportedJobs.h"
#include "core/JobFileSteps.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "core/ui/RequestPrompts.h"
#include "jobs/Job.h"

namespace {

const char kSettingsCaption[] = "Import Settings From Previous Version";
const char kSettingsQuestion[] =
    "Settings that were created with a previous version of Quorvel have been found.\n"
    "Once imported, these settings will no longer be accessible to the version of Quorvel that created them.\n"
    "Would you like to import these settings?";
const char kJobsCaption[] = "Import Backup Jobs From Previous Version";
const char kJobsQuestion[] =
    "Backup Jobs that were created with a previous version of Quorvel have been found.\n"
    "Once imported, these jobs will no longer be accessible to the version of Quorvel that created them.\n"
    "Would you like to import these jobs?";
// The %d receives the count of jobs skipped in ImportJobsFromPreviousVersion: those refused by
// CanJoinList and those whose title ImportAsNewJob found taken.
const char kJobsSkippedText[] =
    "%d job(s) of the previous version were not imported: a job's title was already used (titles that differ only "
    "in case count as one) or cannot name a file, or its destination is not a full path. They stay where the "
    "previous version kept them.";
const char kJobsFailedText[] =
    "These jobs of the previous version could not be imported. They stay where the previous version kept them.";
// Given as the description of the single schedule that ReadOldJob builds for each imported job.
const char kScheduleDescription[] = "Import From Previous Version";

// A function-local static, so the hook exists before its first use. The default callable yields
// nullptr, which OpenStore and both imports treat as no store. ReplacePreviousVersionStore swaps
// another callable in.
SettingsFileParser::PreviousVersionStore& Store()
{
    static SettingsFileParser::PreviousVersionStore store = [] { return nullptr; };
    return store;
}

wxConfigBase* OpenStore()
{
    // The std::function is tested before the call because the one put in place may be empty, and
    // calling an empty std::function throws std::bad_function_call.
    return Store() ? Store()() : nullptr;
}

bool HoldsGroupOrValue(wxConfigBase& store, const wxString& name)
{
    // wxConfigBase resolves names against its current path, which earlier reads may have left in a
    // subgroup. Resetting to the root makes `name` a top-level group or value.
    store.SetPath("/");
    return store.HasGroup(name) || store.HasEntry(name);
}

// ---- Settings ----

void ImportFlags(wxConfigBase& store, const wxString& group, const ConfigManager::KeyList& keys,
                 ConfigManager& config)
{
    store.SetPath(group);
    for (const wxString& key : keys) {
        bool value = false;
        // Only a key that is present and readable as a flag reaches the settings store; a missing
        // or unparsable key leaves the current setting untouched. The keys come from the current
        // registered list, so names that only the previous version used are never read.
        if (store.HasEntry(key) && store.Read(key, &value))
            config.SetBool(key, value);
    }
}

void ImportIntegers(wxConfigBase& store, const wxString& group, const ConfigManager::KeyList& keys,
                    ConfigManager& config)
{
    store.SetPath(group);
    for (const wxString& key : keys) {
        long value = 0;
        if (store.HasEntry(key) && store.Read(key, &value))
            config.SetInt(key, static_cast<int32_t>(value));
    }
}

// ---- Jobs ----

std::vector<wxString> GroupNames(wxConfigBase& store)
{
    // The names are copied out first so that callers can change the path and delete groups without
    // disturbing the enumeration that `cookie` drives. ImportJobsFromPreviousVersion deletes
    // groups while it walks this list.
    std::vector<wxString> names;
    wxString name;
    long cookie = 0;
    for (bool more = store.GetFirstGroup(name, cookie); more; more = store.GetNextGroup(name, cookie))
        names.push_back(name);
    return names;
}

std::vector<wxString> ValuesOfGroup(wxConfigBase& store)
{
    std::vector<wxString> values;
    wxString name;
    long cookie = 0;
    // Reads the entries of the current path in enumeration order. Entry names are dropped, and an
    // entry that cannot be read as text is left out.
    for (bool more = store.GetFirstEntry(name, cookie); more; more = store.GetNextEntry(name, cookie)) {
        wxString value;
        if (store.Read(name, &value))
            values.push_back(value);
    }
    return values;
}

void ReadText(wxConfigBase& store, const char* name, const std::function<void(const wxString&)>& take)
{
    wxString value;
    if (store.HasEntry(name) && store.Read(name, &value))
        take(value);
}

void ReadInteger(wxConfigBase& store, const wxString& name, const std::function<void(int)>& take)
{
    long value = 0;
    if (store.HasEntry(name) && store.Read(name, &value))
        take(static_cast<int>(value));
}

void ReadFlag(wxConfigBase& store, const wxString& name, bool& flag)
{
    bool value = false;
    if (store.HasEntry(name) && store.Read(name, &value))
        flag = value;
}

// The values of one part; `prefix` is "" for the full part, else
// "Incremental" or "Differential".
void ReadPart(wxConfigBase& store, const wxString& prefix, SchedulePart& part)
{
    // The time keys take "Full" for the full part, while the flag keys take the bare prefix.
    // Prefix "" reads "FullJobHour" and "DailyBackupOption"; prefix "Incremental" reads
    // "IncrementalJobHour" and "IncrementalDailyBackupOption".
    const wxString kind = prefix.empty() ? wxString("Full") : prefix;
    ReadInteger(store, kind + "JobHour", [&](int hour) { part.SetHour(hour); });
    ReadInteger(store, kind + "JobMinute", [&](int minute) { part.SetMinute(minute); });
    ReadInteger(store, kind + "IntervalHours", [&](int hour) { part.SetIntervalHour(hour); });
    ReadFlag(store, prefix + "DailyBackupOption", part.daily);
    ReadFlag(store, prefix + "WeeklyBackupOption", part.weekly);
    ReadFlag(store, prefix + "CertainDaysBackupOption", part.certainDays);
    ReadFlag(store, prefix + "OnceDailyFrequency", part.onceDaily);
    ReadFlag(store, prefix + "IntervalsFrequency", part.intervals);
}

void ReadBasics(wxConfigBase& store, Job& job)
{
    ReadText(store, "Description", [&](const wxString& text) { job.SetDescription(text); });
    ReadText(store, "JobFolder", [&](const wxString& text) { job.SetSource(text); });
    ReadText(store, "BackupLocation", [&](const wxString& text) { job.SetDestination(text); });
    ReadInteger(store, "ArchiveCompressionLevel",
                [&](int level) { job.SetCompressionLevel(level < 1 || level > 9 ? 5 : level); });
    const std::pair<const char*, JobDataType> types[] = {
        {"AudioVideoType", JobDataAudioVideo}, {"DocumentsType", JobDataDocuments}, {"OtherType", JobDataOther}};
    // Each set flag overwrites the data type in this order, so when several are set the last one
    // read wins: OtherType over DocumentsType over AudioVideoType. With none set, the job's data
    // type is not changed.
    for (const auto& type : types) {
        bool chosen = false;
        ReadFlag(store, type.first, chosen);
        if (chosen)
            job.SetDataType(type.second);
    }
}

void ReadDays(wxConfigBase& store, SchedulePart& part)
{
    const std::vector<wxString>& names = SchedulePart::GetWeekDayNames();
    for (size_t day = 0; day < names.size(); ++day) {
        bool chosen = false;
        // Keys are one-based: "Day1" selects names[0] and "Day3" selects names[2]. The caller has
        // already set the path to the part's days subgroup.
        ReadFlag(store, wxString::Format("Day%d", static_cast<int>(day + 1)), chosen);
        if (chosen)
            part.AddJobDay(names[day]);
    }
}

// The job of the subgroup `name` of "/Jobs/", with its one schedule, not
// enabled.
Job ReadOldJob(wxConfigBase& store, const wxString& name)
{
    Job job;
    if (!name.empty())
        job.SetTitle(name);
    const wxString jobPath = "/Jobs/" + name + "/";
    store.SetPath(jobPath);
    Schedule schedule;
    // The schedule takes the title after it is set, so the job and its schedule both carry the
    // group name.
    schedule.SetTitle(job.GetTitle());
    schedule.SetDescription(kScheduleDescription);
    ReadBasics(store, job);
    ReadPart(store, "", schedule.GetFull());
    ReadPart(store, "Incremental", schedule.GetIncremental());
    ReadPart(store, "Differential", schedule.GetDifferential());

    const std::pair<const char*, SchedulePart*> days[] = {{"FullBackupDays", &schedule.GetFull()},
                                                          {"IncrementalBackupDays", &schedule.GetIncremental()},
                                                          {"DifferentialBackupDays", &schedule.GetDifferential()}};
    for (const auto& each : days) {
        // Each part's days lie in their own subgroup, such as "/Jobs/<name>/FullBackupDays/", and
        // ReadDays reads relative to that path.
        store.SetPath(jobPath + each.first + "/");
        ReadDays(store, *each.second);
    }
    const auto subgroup = [&](const char* group) {
        store.SetPath(jobPath + group + "/");
        return ValuesOfGroup(store);
    };
    for (const wxString& path : subgroup("ExcludedFiles"))
        job.AddExcludedFile(path);
    for (const wxString& path : subgroup("ExcludedFolders"))
        job.AddExcludedFolder(path);
    for (const wxString& command : subgroup("PreBackupActions"))
        job.AddPreBackupAction("action: command:" + command);
    for (const wxString& command : subgroup("PostBackupActions"))
        job.AddPostBackupAction("action: command:" + command);

    // Whatever enabled state the store held, the schedule and all three of its parts are switched
    // off.
    schedule.SetEnabled(false);
    for (SchedulePart* part : {&schedule.GetFull(), &schedule.GetIncremental(), &schedule.GetDifferential()})
        part->enabled = false;
    job.AddSchedule(schedule);
    return job;
}

}  // namespace

void SettingsFileParser::ImportSettingsFromPreviousVersion()
{
    wxConfigBase* store = OpenStore();
    // Nothing is asked unless the store exists and holds a top-level "General" group or value.
    if (!store || !HoldsGroupOrValue(*store, "General"))
        return;
    if (!RequestPrompts::AskYesNoWithCurrent(kSettingsQuestion, kSettingsCaption))
        return;
    // Once the user has agreed, the previous version's verbs for the classes "*" and "Directory"
    // are removed before the settings are read.
    DeleteShellVerb("*", "Quorvel");
    DeleteShellVerb("Directory", "Quorvel");
    ConfigManager& config = *Manager::Instance()->GetConfigManager();
    ImportFlags(*store, "/General/", config.GetGeneralBoolKeys(), config);
    ImportFlags(*store, "/View/", config.GetVisibleColumnKeys(), config);
    ImportIntegers(*store, "/Layout/", config.GetLayoutIntKeys(), config);
    ImportFlags(*store, "/Interface/", config.GetInterfaceBoolKeys(), config);
    ImportFlags(*store, "/Logging/Bool/", config.GetLoggingBoolKeys(), config);
    // ImportFlags left the path in "/Logging/Bool/", and DeleteGroup takes names relative to the
    // current path, so the path is reset to the root first.
    store->SetPath("/");
    // The "Updates" group is deleted too, although none of its values is read. Flush then writes
    // the deletions to the store.
    for (const char* group : {"General", "Interface", "Layout", "Logging", "Updates", "View"})
        store->DeleteGroup(group);
    store->Flush();
}

void SettingsFileParser::ImportJobsFromPreviousVersion()
{
    wxConfigBase* store = OpenStore();
    if (!store || !HoldsGroupOrValue(*store, "Jobs"))
        return;
    if (!RequestPrompts::AskYesNoWithCurrent(kJobsQuestion, kJobsCaption))
        return;
    store->SetPath("/Jobs/");
    int skipped = 0;
    wxString failures;
    for (const wxString& name : GroupNames(*store)) {
        Job job = ReadOldJob(*store, name);
        // ReadOldJob leaves the path inside the job's last subgroup. DeleteGroup(name) below is
        // relative, so the path goes back to "/Jobs/".
        store->SetPath("/Jobs/");
        // A job that was not taken over stays in the store.
        if (!job_files::CanJoinList(job)) {
            ++skipped;
            continue;
        }
        wxString failure;
        // Listed removes the job's group from the store. TitleTaken counts as skipped, and Failed
        // adds its reason on a line of its own; both keep the group.
        switch (ImportAsNewJob(job, failure)) {
        case ImportedJob::Listed:
            store->DeleteGroup(name);
            break;
        case ImportedJob::TitleTaken:
            ++skipped;
            break;
        case ImportedJob::Failed:
            failures << "\n" << failure;
            break;
        }
    }
    // The "Jobs" group is deleted only when no job subgroup remains. With three jobs of which one
    // is skipped, two groups are deleted, "Jobs" stays and the message reports 1 job.
    const bool allTakenOver = GroupNames(*store).empty();
    store->SetPath("/");
    if (allTakenOver)
        store->DeleteGroup("Jobs");
    store->Flush();
    if (skipped > 0)
        RequestPrompts::ShowMessageWithCurrent(wxString::Format(kJobsSkippedText, skipped), "Quorvel",
                                               RequestPrompts::Icon::Information);
    if (!failures.empty())
        RequestPrompts::ShowMessageWithCurrent(kJobsFailedText + failures, "Quorvel", RequestPrompts::Icon::Error);
}

SettingsFileParser::PreviousVersionStore SettingsFileParser::ReplacePreviousVersionStore(PreviousVersionStore store)
{
    std::swap(Store(), store);
    return store;
}
