#pragma once

// One backup job, held and passed by value: every list row, dialog, timer
// and running operation works on its own copy. Nothing here is synchronised;
// the getters only read, so copies may be read from several threads.
//
// Identity: two jobs are the same job when their titles, descriptions,
// source folders and destination folders are equal (the folders compared
// with a trailing separator). Every copy of a job drives the same JobTimer.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/string.h>

#include "jobs/JobEnums.h"
#include "jobs/Schedule.h"

class JobTimer;

// Orders the catalogue by date; an invalid date sorts first.
struct BackupDateLess {
    bool operator()(const wxDateTime& a, const wxDateTime& b) const
    {
        if (!a.IsValid() || !b.IsValid())
            return !a.IsValid() && b.IsValid();
        return a.GetValue() < b.GetValue();
    }
};

// Creation time -> (archive path, kind word "Full", "Differential" or
// "Incremental"), oldest first.
using BackupCatalogue = std::map<wxDateTime, std::pair<wxString, wxString>, BackupDateLess>;
// (archive path, note text), in the order added.
using BackupNoteList = std::vector<std::pair<wxString, wxString>>;

// An archive of the job's backup folder that is named as one of its backups
// but could not be read when the folder was last read, with the system's
// reason; or a folder there that could not be listed, whose backups are
// not known (its path then ends in a separator).
struct UnreadableBackup {
    wxString archive;
    wxString reason;

    bool IsFolder() const { return archive.EndsWith(wxString(wxFILE_SEP_PATH)); }

    bool operator==(const UnreadableBackup& other) const
    {
        return archive == other.archive && reason == other.reason;
    }
};
using UnreadableBackupList = std::vector<UnreadableBackup>;

class Job {
public:
    // Copying and assigning are the compiler's: both take every field as it
    // is, so that a field added later cannot be left out of either.
    Job() = default;

    // Takes from `edited` every field the job editor shows: title,
    // description, data type, schedules, actions, filters, comparison mode,
    // compression level, shadow-copy flag, source and destination (exactly
    // the fields of the job file). The status, source statistics, catalogue,
    // notes, the operation's archive and shadow copy and the timer stay.
    void TakeEditorFields(const Job& edited);

    // The job's identity: title, description, source and destination.
    bool operator==(const Job& other) const;
    bool operator!=(const Job& other) const { return !(*this == other); }

    // "Enabled" ... "Warnings" for 0 to 5; empty otherwise.
    static wxString StatusToString(int status);

    // Texts.
    wxString GetTitle() const { return title; }
    wxString GetDescription() const { return description; }
    void SetTitle(const wxString& text) { title = text; }
    void SetDescription(const wxString& text) { description = text; }

    // The folders, always with a trailing separator (an empty one stays
    // empty); the stored value is kept as it was set.
    wxString GetSource() const;
    wxString GetDestination() const;
    void SetSource(const wxString& folder) { source = folder; }
    void SetDestination(const wxString& folder) { destination = folder; }

    int32_t GetCompressionLevel() const { return compressionLevel; }
    void SetCompressionLevel(int32_t level) { compressionLevel = level; }
    JobDataType GetDataType() const { return dataType; }
    void SetDataType(JobDataType type) { dataType = type; }
    FileComparisonMode GetComparisonMode() const { return comparisonMode; }
    void SetComparisonMode(FileComparisonMode mode) { comparisonMode = mode; }
    bool GetUseVss() const { return useVss; }
    void SetUseVss(bool value) { useVss = value; }

    // Filters and actions.
    const wxString& GetIncludedFileFilter() const { return includedFileFilter; }
    const wxString& GetExcludedFileFilter() const { return excludedFileFilter; }
    void SetIncludedFileFilter(const wxString& list) { includedFileFilter = list; }
    void SetExcludedFileFilter(const wxString& list) { excludedFileFilter = list; }
    const std::vector<wxString>& GetExcludedFiles() const { return excludedFiles; }
    const std::vector<wxString>& GetExcludedFolders() const { return excludedFolders; }
    const std::vector<wxString>& GetPreBackupActions() const { return preBackupActions; }
    const std::vector<wxString>& GetPostBackupActions() const { return postBackupActions; }
    std::vector<wxString>& GetExcludedFiles() { return excludedFiles; }
    std::vector<wxString>& GetExcludedFolders() { return excludedFolders; }
    std::vector<wxString>& GetPreBackupActions() { return preBackupActions; }
    std::vector<wxString>& GetPostBackupActions() { return postBackupActions; }
    // Each appends the text unless the list already holds an equal one
    // (exact comparison); false, changing nothing, then.
    bool AddExcludedFile(const wxString& path);
    bool AddExcludedFolder(const wxString& path);
    bool AddPreBackupAction(const wxString& action);
    bool AddPostBackupAction(const wxString& action);

    // Schedules.
    const std::vector<Schedule>& GetSchedules() const { return schedules; }
    std::vector<Schedule>& GetSchedules() { return schedules; }
    // Appends a copy unless an equal schedule is listed.
    void AddSchedule(const Schedule& schedule);
    // AddSchedule for each in order, in time linear in their number (the
    // job file's reader takes any number of them).
    void AddSchedules(std::vector<Schedule> added);
    // Enables the first schedule with exactly this title and makes the
    // status Scheduled; false, changing nothing, when no schedule has it.
    bool EnableSchedule(const wxString& title);
    // True when no schedule is enabled (or there is none).
    bool IsDisabled() const;
    // The first enabled schedule, or nullptr.
    const Schedule* GetActiveSchedule() const;
    Schedule* GetActiveSchedule();
    // The active schedule's title; "Disabled" without one.
    wxString GetActiveScheduleTitle() const;
    // The part of the active schedule; without an active schedule a default
    // part of this job (no mode, no days), which has no next backup time.
    SchedulePart* GetFullSchedulePart();
    SchedulePart* GetDifferentialSchedulePart();
    SchedulePart* GetIncrementalSchedulePart();
    const SchedulePart* GetFullSchedulePart() const;
    const SchedulePart* GetDifferentialSchedulePart() const;
    const SchedulePart* GetIncrementalSchedulePart() const;

    // Schedule computation over the usable parts of the active schedule
    // (SchedulePart::IsUsable); "now" is the clock's (core/ui/Clock.h) unless given.
    // The earliest next run, or the invalid time when there is none.
    wxDateTime GetNextBackupTime() const;
    wxDateTime GetNextBackupTime(const wxDateTime& now) const;
    // The kind due at that time (Incremental over Differential over Full
    // when several are due together); BackupTypeNone when nothing is due.
    BackupType GetNextBackupType() const;
    BackupType GetNextBackupType(const wxDateTime& now) const;
    // Whole seconds from now (to the second) until the next run, at least 1;
    // -1 when nothing is due.
    int32_t GetSecondsToNextBackup() const;
    int32_t GetSecondsToNextBackup(const wxDateTime& now) const;
    // The Next Backup column: the time as FormatDateTime writes it, or
    // "Disabled" when nothing is due.
    wxString GetNextBackupText() const;
    wxString GetNextBackupText(const wxDateTime& now) const;

    // Run-time facts, not kept in the job file.
    JobStatus GetStatus() const { return status; }
    void SetStatus(JobStatus value) { status = value; }
    uint64_t GetSourceSize() const { return sourceSize; }
    void SetSourceSize(uint64_t bytes) { sourceSize = bytes; }
    int64_t GetSourceFileCount() const { return sourceFileCount; }
    void SetSourceFileCount(int64_t count) { sourceFileCount = count; }
    // The archive just written by the operation holding this copy ("-qvfile").
    const wxString& GetBackupFile() const { return backupFile; }
    void SetBackupFile(const wxString& path) { backupFile = path; }
    // The shadow copy that the operation holding this copy reads from.
    const wxString& GetShadowCopyPath() const { return shadowCopyPath; }
    void SetShadowCopyPath(const wxString& path) { shadowCopyPath = path; }
    // The titles of the jobs whose job actions started the backup holding
    // this copy, the first starter first; empty for a backup started
    // otherwise. A job action never starts a job named here again.
    const std::vector<wxString>& GetActionChain() const { return actionChain; }
    void SetActionChain(const std::vector<wxString>& titles) { actionChain = titles; }

    // The catalogue of backups and their notes.
    const BackupCatalogue& GetBackups() const { return backups; }
    BackupCatalogue& GetBackups() { return backups; }
    const BackupNoteList& GetBackupNotes() const { return backupNotes; }
    BackupNoteList& GetBackupNotes() { return backupNotes; }
    // The archives left out of the catalogue because they could not be
    // read, in the order found.
    const UnreadableBackupList& GetUnreadableBackups() const { return unreadableBackups; }
    UnreadableBackupList& GetUnreadableBackups() { return unreadableBackups; }
    // The entry for `created` becomes (path, type), replacing one of that date.
    void AddBackup(const wxDateTime& created, const wxString& path, const wxString& type);
    // Removes the oldest entry whose archive path is exactly `path`, and
    // the archive from the unreadable ones.
    void RemoveBackup(const wxString& path);
    // Sets the note of the first entry for `file`; appends (file, note) when
    // there is none and both texts are non-empty.
    void SetBackupNote(const wxString& file, const wxString& note);

    // Folders, each with a trailing separator. The getters only name them
    // and create nothing, so that nothing that only reads makes a folder;
    // whoever writes into one makes it first.
    wxString GetNotesFolder() const;
    wxString GetBackupsListFolder() const;
    // Below the destination; empty text when the destination is not a full
    // path (it would lie wherever the program was started).
    wxString GetBackupFolder() const;
    // Makes the backup folder and its "Quorvel" parent, never the
    // destination itself. False when the folder does not exist afterwards,
    // or when there is no destination folder (HasDestinationFolder).
    bool CreateBackupFolder() const;
    // True when the destination is a full path: only then can the job be
    // backed up.
    bool HasFullPathDestination() const;
    // True when the destination is a full path naming a folder that is
    // there (a link to a folder will do): one on a drive that is not
    // connected, a file or a link to nothing is not.
    bool HasDestinationFolder() const;

    // The job's timer, shared by every copy made after it was created;
    // nullptr before the first StartTimer. Timers are used on the GUI
    // thread only.
    std::shared_ptr<JobTimer> GetTimer() const { return timer; }
    // Creates the timer on first use, hands it a fresh copy of this job and
    // arms it to start a backup of `type` after `seconds` (at least one
    // second). With BackupTypeNone the timer is left stopped.
    void StartTimer(int32_t seconds, BackupType type);
    // Stops the timer and, when a backup is due, arms it for the next one.
    // With nothing due it stays stopped.
    void RestartTimer();
    // Stops the timer, when there is one.
    void StopTimer();

private:
    // The computed next time of each part; the index is the BackupType.
    struct PartTimes {
        wxDateTime next[3];
        wxDateTime earliest;
    };
    PartTimes ComputePartTimes(const wxDateTime& now) const;

    wxString backupFile;
    wxString shadowCopyPath;
    std::vector<wxString> actionChain;
    wxString title;
    wxString description;
    int32_t compressionLevel = 5;
    wxString excludedFileFilter;
    wxString includedFileFilter;
    std::vector<wxString> excludedFiles;
    std::vector<wxString> excludedFolders;
    std::vector<wxString> preBackupActions;
    std::vector<wxString> postBackupActions;
    std::vector<Schedule> schedules;
    wxString source;
    wxString destination;
    JobDataType dataType = JobDataUnset;
    std::shared_ptr<JobTimer> timer;
    FileComparisonMode comparisonMode = ComparisonUnset;
    bool useVss = false;
    JobStatus status = JobStatusScheduled;
    uint64_t sourceSize = 0;
    int64_t sourceFileCount = 0;
    BackupCatalogue backups;
    BackupNoteList backupNotes;
    UnreadableBackupList unreadableBackups;
    // What the part getters give while no schedule is enabled.
    SchedulePart unscheduledPart;
};
