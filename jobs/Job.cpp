#include "jobs/Job.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/log.h>

#include "core/AppendUnlisted.h"
#include "core/Format.h"
#include "core/Paths.h"
#include "core/ui/Clock.h"
#include "jobs/JobTimer.h"
#include "jobs/ScheduleCalculator.h"

namespace {

bool AppendIfMissing(std::vector<wxString>& list, const wxString& text)
{
    if (std::find(list.begin(), list.end(), text) != list.end())
        return false;
    list.push_back(text);
    return true;
}

// Makes exactly this folder, its parent being there; true when a folder
// stands there afterwards. The user's own destination: the usual
// permissions, the umask applying.
bool MakeOneFolder(const wxString& folder)
{
    return ::mkdir(folder.fn_str(), 0777) == 0 || wxDirExists(folder);
}

size_t HashOf(const TimeOfDay& time)
{
    return CombinedHash(CombinedHash(std::hash<int>()(time.hour), std::hash<int>()(time.minute)),
                        std::hash<int>()(time.second));
}

// Over every field that SchedulePart::operator== compares.
size_t HashOf(const SchedulePart& part)
{
    const bool flags[] = {part.daily, part.certainDays, part.weekly, part.onceDaily, part.intervals, part.enabled};
    size_t hash = 0;
    for (const bool flag : flags)
        hash = (hash << 1) | (flag ? 1 : 0);
    hash = CombinedHash(CombinedHash(hash, HashOf(part.startTime)), HashOf(part.interval));
    for (const wxString& day : part.jobDays)
        hash = CombinedHash(hash, TextHash(day));
    return hash;
}

// Over every field that Schedule::operator== compares.
size_t HashOf(const Schedule& schedule)
{
    size_t hash = CombinedHash(TextHash(schedule.title), TextHash(schedule.description));
    hash = CombinedHash(hash, schedule.enabled ? 1 : 0);
    for (const SchedulePart* part : {&schedule.full, &schedule.differential, &schedule.incremental})
        hash = CombinedHash(hash, HashOf(*part));
    return hash;
}

}  // namespace

void Job::TakeEditorFields(const Job& edited)
{
    title = edited.title;
    description = edited.description;
    compressionLevel = edited.compressionLevel;
    excludedFileFilter = edited.excludedFileFilter;
    includedFileFilter = edited.includedFileFilter;
    excludedFiles = edited.excludedFiles;
    excludedFolders = edited.excludedFolders;
    preBackupActions = edited.preBackupActions;
    postBackupActions = edited.postBackupActions;
    schedules = edited.schedules;
    source = edited.source;
    destination = edited.destination;
    dataType = edited.dataType;
    comparisonMode = edited.comparisonMode;
    useVss = edited.useVss;
}

bool Job::operator==(const Job& other) const
{
    return title == other.title && description == other.description && GetSource() == other.GetSource() &&
           GetDestination() == other.GetDestination();
}

wxString Job::StatusToString(int status)
{
    return JobStatusText(status);
}

wxString Job::GetSource() const
{
    return WithTrailingBackslash(source);
}

wxString Job::GetDestination() const
{
    return WithTrailingBackslash(destination);
}

bool Job::AddExcludedFile(const wxString& path)
{
    return AppendIfMissing(excludedFiles, path);
}

bool Job::AddExcludedFolder(const wxString& path)
{
    return AppendIfMissing(excludedFolders, path);
}

bool Job::AddPreBackupAction(const wxString& action)
{
    return AppendIfMissing(preBackupActions, action);
}

bool Job::AddPostBackupAction(const wxString& action)
{
    return AppendIfMissing(postBackupActions, action);
}

void Job::AddSchedule(const Schedule& schedule)
{
    if (FindSchedule(schedules.begin(), schedules.end(), schedule) == schedules.end())
        schedules.push_back(schedule);
}

void Job::AddSchedules(std::vector<Schedule> added)
{
    AppendUnlisted(schedules, std::move(added), [](const Schedule& schedule) { return HashOf(schedule); },
                   std::equal_to<Schedule>());
}

bool Job::EnableSchedule(const wxString& scheduleTitle)
{
    for (Schedule& schedule : schedules) {
        if (schedule.title == scheduleTitle) {
            schedule.enabled = true;
            status = JobStatusScheduled;
            return true;
        }
    }
    return false;
}

bool Job::IsDisabled() const
{
    return GetActiveSchedule() == nullptr;
}

const Schedule* Job::GetActiveSchedule() const
{
    for (const Schedule& schedule : schedules) {
        if (schedule.enabled)
            return &schedule;
    }
    return nullptr;
}

Schedule* Job::GetActiveSchedule()
{
    return const_cast<Schedule*>(static_cast<const Job*>(this)->GetActiveSchedule());
}

wxString Job::GetActiveScheduleTitle() const
{
    const Schedule* active = GetActiveSchedule();
    return active ? active->title : StatusToString(JobStatusDisabled);
}

SchedulePart* Job::GetFullSchedulePart()
{
    Schedule* active = GetActiveSchedule();
    return active ? &active->full : &unscheduledPart;
}

SchedulePart* Job::GetDifferentialSchedulePart()
{
    Schedule* active = GetActiveSchedule();
    return active ? &active->differential : &unscheduledPart;
}

SchedulePart* Job::GetIncrementalSchedulePart()
{
    Schedule* active = GetActiveSchedule();
    return active ? &active->incremental : &unscheduledPart;
}

const SchedulePart* Job::GetFullSchedulePart() const
{
    return const_cast<Job*>(this)->GetFullSchedulePart();
}

const SchedulePart* Job::GetDifferentialSchedulePart() const
{
    return const_cast<Job*>(this)->GetDifferentialSchedulePart();
}

const SchedulePart* Job::GetIncrementalSchedulePart() const
{
    return const_cast<Job*>(this)->GetIncrementalSchedulePart();
}

// Only usable parts take part: a part that is switched off but still holds
// a mode, or one without a chosen day (a hand-edited or imported job file),
// must not make a backup run.
Job::PartTimes Job::ComputePartTimes(const wxDateTime& now) const
{
    PartTimes times;
    const Schedule* active = GetActiveSchedule();
    if (!active)
        return times;
    const SchedulePart* parts[3] = {&active->full, &active->differential, &active->incremental};
    // Differential, Incremental, Full: the first of equal times is kept.
    for (int kind : {BackupTypeDifferential, BackupTypeIncremental, BackupTypeFull}) {
        if (!parts[kind]->IsUsable())
            continue;
        times.next[kind] = parts[kind]->GetNextBackupTime(now);
        const wxDateTime& next = times.next[kind];
        if (next.IsValid() && (!times.earliest.IsValid() || next < times.earliest))
            times.earliest = next;
    }
    return times;
}

wxDateTime Job::GetNextBackupTime() const
{
    return GetNextBackupTime(Clock::CurrentTime());
}

wxDateTime Job::GetNextBackupTime(const wxDateTime& now) const
{
    return ComputePartTimes(now).earliest;
}

BackupType Job::GetNextBackupType() const
{
    return GetNextBackupType(Clock::CurrentTime());
}

BackupType Job::GetNextBackupType(const wxDateTime& now) const
{
    const PartTimes times = ComputePartTimes(now);
    if (!times.earliest.IsValid())
        return BackupTypeNone;
    for (BackupType kind : {BackupTypeIncremental, BackupTypeDifferential, BackupTypeFull}) {
        if (times.next[kind].IsValid() && times.next[kind] == times.earliest)
            return kind;
    }
    return BackupTypeNone;
}

int32_t Job::GetSecondsToNextBackup() const
{
    return GetSecondsToNextBackup(Clock::CurrentTime());
}

int32_t Job::GetSecondsToNextBackup(const wxDateTime& now) const
{
    const wxDateTime next = GetNextBackupTime(now);
    if (!next.IsValid())
        return -1;
    // Counted from the same whole second that the next time was computed
    // from, so the count is exact and a timer armed with it never fires
    // before the due second.
    const int64_t milliseconds = (next - WholeSeconds(now)).GetMilliseconds().GetValue();
    return static_cast<int32_t>(milliseconds / 1000);
}

wxString Job::GetNextBackupText() const
{
    return GetNextBackupText(Clock::CurrentTime());
}

wxString Job::GetNextBackupText(const wxDateTime& now) const
{
    const wxDateTime next = GetNextBackupTime(now);
    return next.IsValid() ? FormatDateTime(next) : StatusToString(JobStatusDisabled);
}

void Job::AddBackup(const wxDateTime& created, const wxString& path, const wxString& type)
{
    backups[created] = std::make_pair(path, type);
}

void Job::RemoveBackup(const wxString& path)
{
    const auto found = std::find_if(backups.begin(), backups.end(),
                                    [&path](const BackupCatalogue::value_type& entry) { return entry.second.first == path; });
    if (found != backups.end())
        backups.erase(found);
    unreadableBackups.erase(std::remove_if(unreadableBackups.begin(), unreadableBackups.end(),
                                           [&path](const UnreadableBackup& each) { return each.archive == path; }),
                            unreadableBackups.end());
}

void Job::SetBackupNote(const wxString& file, const wxString& note)
{
    for (auto& entry : backupNotes) {
        if (entry.first == file) {
            entry.second = note;
            return;
        }
    }
    if (!file.empty() && !note.empty())
        backupNotes.emplace_back(file, note);
}

wxString Job::GetNotesFolder() const
{
    return WithTrailingBackslash(NotesFolder() + title);
}

wxString Job::GetBackupsListFolder() const
{
    return WithTrailingBackslash(BackupsFolder() + title);
}

bool Job::HasFullPathDestination() const
{
    return IsFullPath(destination);
}

wxString Job::GetBackupFolder() const
{
    if (!HasFullPathDestination())
        return wxString();
    return WithTrailingBackslash(GetDestination() + "Quorvel" + kPathSeparator + title);
}

bool Job::HasDestinationFolder() const
{
    return HasFullPathDestination() && wxDirExists(GetDestination());
}

bool Job::CreateBackupFolder() const
{
    // A destination that is not there is never made: where it lies on a
    // drive that is not connected, it would be made on the disk below, and
    // the backups would fill that disk. (A destination that is the mount
    // point itself stays there, empty, when the drive goes: that cannot be
    // told from an empty folder.)
    if (!HasDestinationFolder())
        return false;
    return MakeOneFolder(GetDestination() + "Quorvel") && MakeOneFolder(GetBackupFolder());
}

void Job::StartTimer(int32_t seconds, BackupType type)
{
    // The timer's own copy carries no timer reference, so the timer does not
    // keep itself alive through its copy.
    Job copy(*this);
    copy.timer.reset();
    if (!timer)
        timer = JobTimer::Create(copy);
    else
        timer->SetJob(copy);
    timer->SetBackupType(type);
    if (type == BackupTypeNone) {
        // Nothing is due: a timer armed now would only fire to do nothing.
        timer->Stop();
        return;
    }
    const int64_t milliseconds = std::clamp<int64_t>(seconds * 1000LL, 1000, INT_MAX);
    timer->Start(static_cast<int>(milliseconds));
}

void Job::RestartTimer()
{
    const wxDateTime now = Clock::CurrentTime();
    const int32_t seconds = GetSecondsToNextBackup(now);
    const BackupType type = GetNextBackupType(now);
    StopTimer();
    if (type != BackupTypeNone)
        StartTimer(seconds, type);
}

void Job::StopTimer()
{
    if (timer)
        timer->Stop();
}
