#pragma once

// Owns every backup job of the running program as one list of Job values,
// and keeps each listed job, its row in the main window's job list and its
// job file in step. One instance, reached through Manager.
//
// The job list lock (recursive) guards the list and every listed Job. While
// it is held no dialog is shown, no backup started and no file written.
// Lock order: the engine's mutex, then this lock, then the catalogue lock.

#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "jobs/Job.h"

// Where JobManager writes and deletes job files: the "Jobs" folder through
// SettingsFileParser unless another store is put in place (tests record).
class JobFileStore {
public:
    // Each false when the file was not written (is still there); `why` then
    // names the file and the reason.
    virtual bool Save(const Job& job, wxString& why) = 0;
    virtual bool Delete(const Job& job, wxString& why) = 0;
    // Gives the file of the job titled `title`, as it is, the name of the
    // file of a job titled `newTitle`, in one step; true, doing nothing,
    // when there is no file of `title`. False when it keeps its name; `why`
    // then names the files and the reason.
    virtual bool Move(const wxString& title, const wxString& newTitle, wxString& why) = 0;
    // True when something lies where the file of a job of that title goes.
    virtual bool HasFile(const wxString& title) = 0;

protected:
    ~JobFileStore() = default;
};

// Titles are unique in the list: a job whose title is not valid
// (IsValidJobTitle) or is already borne by a listed job never enters it, so
// no two jobs share a job file, a row or folders. A command that gives a
// job a title also refuses one alike another job's ignoring case
// (JobTitleClashes), since a destination may be a drive or share where
// the two are one folder; jobs stored before that rule, whose titles
// differ only in case, are both listed all the same.
//
// The commands keep the list equal to the job files: a job is listed, or
// changed in the list, only once its file was written, and taken out only
// once its file was deleted; a file that was not is told to the user with
// the file and the reason. A command also refuses a title whose job file
// lies in the Jobs folder without being listed (one that could not be read
// at start, or a second file of a listed title), as a taken title.
//
// GetJobs, FindJobByTitle, FindJob, SetJobStatus, AddBackup, RemoveBackup,
// SetBackupNote, MoveSchedulePartStart and the walk may be called from any
// thread; every other operation touches the main window's rows, the tray
// icon, the editor, the timers or files and runs on the GUI thread.
class JobManager {
public:
    JobManager() = default;
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // The one instance, created and registered on first use.
    static JobManager* Instance();
    static JobManager* instance;

    // The job list lock, for code elsewhere that works on listed jobs, and a
    // walk over the listed jobs (in list order) under it. The walk may
    // change the jobs but not their titles, which key their files and rows.
    std::recursive_mutex& GetJobListLock() const { return jobListLock; }
    void ForEachListedJob(const std::function<void(Job&)>& visit);
    // Copies of the listed jobs, in list order.
    std::vector<Job> GetJobs() const;

    // Lookups: each returns a copy and changes nothing.
    Job FindJobByTitle(const wxString& title) const;
    Job FindJob(const Job& probe) const;
    int GetSelectedRow() const;
    Job GetSelectedJob() const;

    // Changes of listed jobs. A new status or a new backup is also shown in
    // the main window's details of the job (handed to the GUI thread).
    void SetJobStatus(const Job& job, JobStatus status);
    void AddBackup(const Job& job, const wxDateTime& created, const wxString& path, const wxString& type);
    // The backup's archive at `path` was deleted: the job lists it no more,
    // in memory nor in its catalogue's file. False when that file could not
    // be read or written (`why` then names it and the system's reason); the
    // job in memory lists it no more all the same.
    bool RemoveBackup(const Job& job, const wxString& path, wxString* why = nullptr);
    void SetBackupNote(const Job& job, const wxString& file, const wxString& note);
    void MoveSchedulePartStart(const wxString& title, const SchedulePart& part, int hour, int minute,
                               int second);

    // Adding and removing.
    // Appends a copy and shows the number of jobs in the tray icon's
    // tooltip. False, silently, when the title is not valid or a listed job
    // already bears it (an equal job bears it too).
    bool AddToJobsList(const Job& job);
    // AddToJobsList, then restarts the timers of the enabled listed jobs of
    // that title and inserts the job's row at `row` (-1 appends).
    bool AddJob(Job& job, int row);
    // Removes the first listed job titled like `job`: its file is deleted,
    // then its schedules are disabled, its timer stopped and its row (`row`
    // when that row shows the job, else the one found by title) deleted. A
    // file that could not be deleted is told to the user and the job stays
    // listed as it was.
    void DeleteJob(int row, const Job& job);
    // Gives the listed job equal to `job` the title `newTitle` (empty keeps
    // the title): the job's file is retitled (ReplaceJobFile), then the
    // retitled listed job (as it is then, not as `job` was copied) takes the
    // old row's place, selected when the old row was. Its backups and notes
    // are then those kept under the new title (none, for a title new to the
    // program), as after a restart. A title that is not valid or is taken,
    // and a file that could not be renamed or written, are refused with a
    // message; the job then stays as it was, listed, with its row and its
    // file. True when the job was retitled; `job` then holds the new title.
    bool ReplaceJob(Job& job, const wxString& newTitle);
    // Each false when the file was not written (deleted); `why`, when given,
    // then names the file and the reason.
    bool SaveJobFile(const Job& job, wxString* why = nullptr);
    bool DeleteJobFile(const Job& job, wxString* why = nullptr);
    // Writes the file of `job` in place of that of `previous`. When the
    // title changed, the file of `previous` first takes the new title's
    // name as it is, then the new content: whenever the program or the
    // machine stops, one file holds the job under one of its two titles,
    // and the next start lists it from there whatever the file's name
    // (SettingsFileParser::LoadJobs). When the file cannot be renamed
    // nothing changes; when the new content cannot be written the file
    // takes its old name back. False in both cases, and `problem`, when
    // given, then holds the whole text to tell the user ("could not be
    // renamed" or "could not be saved", with the files and reasons).
    bool ReplaceJobFile(const Job& previous, const Job& job, wxString* problem = nullptr);

    // Opens the job editor on `job` (a copy from the list, edited in place),
    // showing page `page` first. When the user saves a job whose title is
    // valid and not taken, its file is written before the editor closes
    // (retitled first when the title changed, ReplaceJobFile),
    // and the listed job takes the fields the editor shows from the edited
    // one (Job::TakeEditorFields) and moves to the end of the list, keeping
    // its row's place and selection (appended when it had none); what
    // changed in the listed job while the editor was open (status,
    // catalogue, notes, statistics) stays, but for a new title or
    // destination, where the job's backups and notes are those of its new
    // place, as after a restart. A status that only says whether the job is
    // scheduled (Disabled, Scheduled) follows the edited schedules. `job`
    // then holds the job as listed and true is returned. A refused title, or
    // a file that could not be renamed or written (ReplaceJobFile), is told
    // in the editor, which stays open. A
    // job that was not listed when the editor opened (one being corrected
    // while its file is loaded) is only edited, its title checked: true,
    // list unchanged, no file written. False, with `job` unchanged,
    // when no editor is installed, the user cancelled, or the listed job
    // went away while the editor was open.
    bool EditJob(Job& job, int page = 0);

    // Starts the kind of backup due next for `job` (nothing when none is
    // due, as for a job that is not listed). With `moveSchedule` that kind's
    // part of the listed job's active schedule starts at the current time
    // from now on (in the list only; neither the file nor the timer
    // changes). Called on another thread, the whole rush is handed to the
    // GUI thread.
    void RushJob(const Job& job, bool moveSchedule);

    // ---- The job commands of the main window (GUI thread) ----
    // Each one that works on "the selected job" takes a copy of the job of
    // the selected row, and does nothing when no row is selected.

    // Opens the editor on a new job (CreateJob).
    void NewJob();
    // Opens the editor on `job` as a new job. When the user saves, the job's
    // file is written before the editor closes, then the job is listed (its
    // row appended) and its statistics gathered; a title that is not valid
    // or is taken, or a file that could not be written, is told in the
    // editor, which stays open. True when the job was listed.
    bool CreateJob(Job& job);
    // Edit Job: EditJob on the selected job; when saved, its statistics are
    // gathered. True when the job was saved.
    bool EditSelectedJobAndSave();
    // Enable: the same, with the editor opened on its Schedules page.
    bool EditSelectedJob();
    // Writes the file of the selected job with every schedule disabled,
    // then disables them in the list, stops its timer and sets it Disabled;
    // then shows all jobs (ShowAllJobs), the job's row selected again.
    void DisableSelectedJob();
    // Writes the file of a copy of the selected job titled "<title> - Copy",
    // then lists the copy, with no backups, no notes and a timer of its own,
    // and selects the copy's row. While that title is taken (TitleRefusal)
    // the copy takes the first free one of "<title> - Copy 2",
    // "<title> - Copy 3" and so on. A copy whose title is not valid is
    // refused with a message.
    void DuplicateSelectedJob();
    // Asks for a new title and retitles the selected job (ReplaceJob); an
    // empty answer changes nothing.
    void RenameSelectedJob();
    // Asks first under "AskJobDelete", then deletes the selected job.
    void DeleteSelectedJob();
    // Asks first under "AskJobDelete", then empties the job list and the
    // job details, deletes every job file and forgets every job. A job
    // whose file could not be deleted is told to the user and stays listed,
    // shown again with the others that stay.
    void DeleteAllJobs();

    // The jobs exchange file (JobManagerExchange.cpp). Export asks for the
    // file to write, lets the user pick jobs and writes them; import asks
    // for the file to read, lets the user pick jobs and lists them, then
    // shows all jobs. Each says when it completed, and import how many of
    // the picked jobs it skipped.
    void ExportJobs();
    void ImportJobs();

    // The job list views (JobListViews.cpp): each empties the main window's
    // job list and its job details, then shows a row per listed job, in list
    // order. ShowAllJobs shows every job and is also the refresh: it re-arms
    // the timer of every enabled job, then reads every job's catalogue and
    // notes again and starts counting the sources. The others show the jobs
    // whose stored status is theirs and change nothing else.
    void ShowAllJobs();
    void ShowFailedJobs();
    void ShowRunningJobs();
    void ShowScheduledJobs();
    void ShowWarningJobs();
    void ShowDisabledJobs();

    // The store of job files; nullptr puts the "Jobs" folder back. Not owned.
    void SetJobFileStore(JobFileStore* store) { fileStore = store; }

    // Source statistics on background threads; the main window's details
    // of each job counted show the new numbers.
    void UpdateJobStatisticsAsync(const Job& job);
    void UpdateAllJobStatisticsAsync();
    // Shows the job's details anew in the main window, on the GUI thread,
    // after every change made before the call.
    static void ShowJobChanged(const wxString& title);

private:
    using JobList = std::list<Job>;
    enum class SwapResult { Swapped, NotListed, TitleTaken };

    bool IsListed(const Job& job) const;
    // The title that bars `job` from taking `title`: that of another listed
    // job than the one equal to `job` whose title clashes with it
    // (JobTitleClashes, `job`'s own title kept), or `title` itself when a
    // file of the title that is not `job`'s own lies in the Jobs folder.
    // Empty when nothing bars it. `job` is nullptr for a new job.
    wxString TitleTakenBy(const wxString& title, const Job* job);
    // Why `job` cannot take the title (see TitleTakenBy): the text to tell
    // the user; empty when it can.
    wxString TitleRefusal(const wxString& title, const Job* job);
    // The title of a duplicate of the job titled `title` (see
    // DuplicateSelectedJob); empty, the user told why, when it cannot be
    // made.
    wxString FreeCopyTitle(const wxString& title);
    // Puts `replacement` at the end of the list in place of the listed job
    // equal to `previous`, and restarts its timer; `count` receives the
    // number of listed jobs. `replacement` is made from the listed job as
    // it is then, under the lock, and receives the job as listed.
    using Replacement = std::function<void(Job& listed)>;
    SwapResult SwapListedJob(const Job& previous, const Replacement& change, Job& replacement, size_t& count);

    // Each of these expects the job list lock to be held.
    JobList::iterator FindEqualLocked(const Job& job);
    // The listed job other than `except` whose title bars a job titled
    // `ownTitle` (empty for a new job) from taking `title`
    // (JobTitleClashes); nullptr when none does.
    const Job* TitleClashLocked(const wxString& title, const wxString& ownTitle, const Job* except) const;
    bool AppendLocked(const Job& job);
    void RestartTimersLocked(const wxString& title);

    JobFileStore& FileStore();
    bool MoveJobFile(const wxString& title, const wxString& newTitle, wxString& why);
    bool EditSelected(int page);
    void ShowJobsWithStatus(JobStatus status);

    JobList jobs;
    mutable std::recursive_mutex jobListLock;
    JobFileStore* fileStore = nullptr;
};
