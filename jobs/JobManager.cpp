#include "jobs/JobManager.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "core/GuiThread.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/Clock.h"
#include "core/ui/JobEditor.h"
#include "core/ui/MainWindowView.h"
#include "core/ui/UserMessages.h"
#include "core/ui/UserQuestions.h"
#include "engine/BackupEngine.h"
#include "jobs/JobTitle.h"

JobManager* JobManager::instance = nullptr;

namespace {

using ListLock = std::lock_guard<std::recursive_mutex>;

const char* const kConfirmDeletion = "Confirm deletion:";
const char* const kAskJobDelete = "AskJobDelete";
const char* const kCopySuffix = " - Copy";
const char* const kNotSaved = "The job file could not be saved:\n%s";
const char* const kNotDeleted = "The job file could not be deleted:\n%s";
const char* const kNotRenamed = "The job file could not be renamed:\n%s";

class JobsFolderStore : public JobFileStore {
public:
    bool Save(const Job& job, wxString& why) override { return SettingsFileParser::SaveJobFile(job, &why); }
    bool Delete(const Job& job, wxString& why) override { return SettingsFileParser::DeleteJobFile(job, &why); }
    bool Move(const wxString& title, const wxString& newTitle, wxString& why) override
    {
        return SettingsFileParser::MoveJobFile(title, newTitle, &why);
    }
    bool HasFile(const wxString& title) override { return SettingsFileParser::JobFileExists(title); }
};

// The main window, when there is one; never makes an InterfaceManager, so
// that nothing is recreated after the main window has removed it.
MainWindowView* MainWindow()
{
    return InterfaceManager::MainFrame();
}

void ShowJobCount(size_t count)
{
    InterfaceManager::SetTrayTooltip(wxString::Format("%d job(s) created.", static_cast<int>(count)));
}

int FindRow(const wxString& title)
{
    MainWindowView* window = MainWindow();
    return window ? window->FindJobRow(title) : -1;
}

void DeleteRow(int row)
{
    MainWindowView* window = MainWindow();
    if (window && row >= 0)
        window->DeleteJobRow(row);
}

void InsertRow(const Job& job, int row)
{
    if (MainWindowView* window = MainWindow())
        window->AddJobRow(job, row);
}

// Selects the row of the job titled `title`, when it has one.
void SelectRow(const wxString& title)
{
    MainWindowView* window = MainWindow();
    const int row = window ? window->FindJobRow(title) : -1;
    if (row >= 0)
        window->SelectJobRow(row);
}

// The job that replaced the one titled `oldTitle` takes that job's row, or
// is appended when that job had none. A selected row stays selected: the
// toolkit would otherwise move the selection to another job's row.
void MoveRow(const wxString& oldTitle, const Job& job, size_t jobCount)
{
    const int row = FindRow(oldTitle);
    MainWindowView* window = MainWindow();
    const bool selected = window && row >= 0 && window->GetSelectedJobRow() == row;
    DeleteRow(row);
    ShowJobCount(jobCount);
    InsertRow(job, row);
    if (selected)
        SelectRow(job.GetTitle());
}

// The listed job after the editor: the fields the editor shows come from
// the edited copy; whether the job is scheduled follows its schedules, but
// a status an operation set (Running, Failed, Warnings) stays.
void ApplyEdit(Job& listed, const Job& edited)
{
    listed.TakeEditorFields(edited);
    const JobStatus status = listed.GetStatus();
    if (status == JobStatusDisabled || status == JobStatusScheduled)
        listed.SetStatus(listed.IsDisabled() ? JobStatusDisabled : JobStatusScheduled);
}

// Changes the listed job. A job lists the backups of the catalogue and
// notes kept under its title, inside its backup folder: given another title
// or destination, it lists what those hold, as it would after a restart
// (nothing, for a title new to the program), never the backups it had.
// Called under the job list lock, which comes before the catalogue's.
void ChangeListedJob(Job& listed, const std::function<void(Job&)>& change)
{
    const wxString title = listed.GetTitle();
    const wxString backupFolder = listed.GetBackupFolder();
    change(listed);
    if (listed.GetTitle() == title && listed.GetBackupFolder() == backupFolder)
        return;
    BackupEngine::ReadBackupNotes(listed);
    BackupEngine::ReadBackupsList(listed);
}

void DisableSchedules(Job& job)
{
    for (Schedule& schedule : job.GetSchedules())
        schedule.enabled = false;
}

// Takes the job out of service: no schedule enabled, no timer running.
void Disable(Job& job)
{
    DisableSchedules(job);
    job.StopTimer();
    job.SetStatus(JobStatusDisabled);
}

}  // namespace

JobManager* JobManager::Instance()
{
    Manager* registry = Manager::Instance();
    std::lock_guard<std::recursive_mutex> lock(registry->Mutex());
    if (!instance) {
        instance = new JobManager;
        registry->AddJobManager(instance);
    }
    return instance;
}

void JobManager::ForEachListedJob(const std::function<void(Job&)>& visit)
{
    ListLock lock(jobListLock);
    for (Job& job : jobs)
        visit(job);
}

std::vector<Job> JobManager::GetJobs() const
{
    ListLock lock(jobListLock);
    return std::vector<Job>(jobs.begin(), jobs.end());
}

Job JobManager::FindJobByTitle(const wxString& title) const
{
    ListLock lock(jobListLock);
    const auto last =
        std::find_if(jobs.rbegin(), jobs.rend(), [&](const Job& job) { return job.GetTitle() == title; });
    return last != jobs.rend() ? *last : Job();
}

Job JobManager::FindJob(const Job& probe) const
{
    ListLock lock(jobListLock);
    const auto found = std::find(jobs.begin(), jobs.end(), probe);
    return found != jobs.end() ? *found : probe;
}

int JobManager::GetSelectedRow() const
{
    MainWindowView* window = MainWindow();
    return window ? window->GetSelectedJobRow() : -1;
}

Job JobManager::GetSelectedJob() const
{
    MainWindowView* window = MainWindow();
    const int row = window ? window->GetSelectedJobRow() : -1;
    if (row < 0)
        return Job();
    const wxString title = window->GetJobRowTitle(row);
    ListLock lock(jobListLock);
    const auto first =
        std::find_if(jobs.begin(), jobs.end(), [&](const Job& job) { return job.GetTitle() == title; });
    return first != jobs.end() ? *first : Job();
}

void JobManager::SetJobStatus(const Job& job, JobStatus status)
{
    int changed = 0;
    {
        ListLock lock(jobListLock);
        for (Job& listed : jobs) {
            if (listed == job) {
                listed.SetStatus(status);
                ++changed;
            }
        }
    }
    // The row update goes to the GUI thread, with the lock released.
    for (int i = 0; i < changed; ++i)
        InterfaceManager::SetJobStatus(job, status);
    if (changed > 0)
        ShowJobChanged(job.GetTitle());
}

void JobManager::ShowJobChanged(const wxString& title)
{
    // A deep copy: the caller's text may change or go once this returns.
    RunOnGuiThread([title = title.Clone()] {
        if (MainWindowView* window = MainWindow())
            window->JobChanged(title);
    });
}

void JobManager::AddBackup(const Job& job, const wxDateTime& created, const wxString& path,
                           const wxString& type)
{
    {
        ListLock lock(jobListLock);
        const auto found = FindEqualLocked(job);
        if (found == jobs.end())
            return;
        found->AddBackup(created, path, type);
    }
    ShowJobChanged(job.GetTitle());
}

bool JobManager::RemoveBackup(const Job& job, const wxString& path, wxString* why)
{
    {
        ListLock lock(jobListLock);
        const auto found = FindEqualLocked(job);
        if (found != jobs.end())
            found->RemoveBackup(path);
    }
    // Its archive is gone: the catalogue's file lists it no more either.
    return BackupEngine::RemoveBackupsListEntries(job, path, why);
}

void JobManager::SetBackupNote(const Job& job, const wxString& file, const wxString& note)
{
    ListLock lock(jobListLock);
    const auto found = FindEqualLocked(job);
    if (found != jobs.end())
        found->SetBackupNote(file, note);
}

void JobManager::MoveSchedulePartStart(const wxString& title, const SchedulePart& part, int hour, int minute,
                                       int second)
{
    // `part` may be a part of a listed job, which changes below.
    const SchedulePart wanted = part;
    ListLock lock(jobListLock);
    for (Job& job : jobs) {
        if (job.GetTitle() != title || !job.GetActiveSchedule())
            continue;
        for (SchedulePart* each :
             {job.GetFullSchedulePart(), job.GetIncrementalSchedulePart(), job.GetDifferentialSchedulePart()}) {
            if (*each == wanted) {
                each->SetHour(hour);
                each->SetMinute(minute);
                each->SetSecond(second);
            }
        }
    }
}

bool JobManager::AddToJobsList(const Job& job)
{
    size_t count = 0;
    {
        ListLock lock(jobListLock);
        if (!AppendLocked(job))
            return false;
        count = jobs.size();
    }
    ShowJobCount(count);
    return true;
}

bool JobManager::AddJob(Job& job, int row)
{
    size_t count = 0;
    {
        ListLock lock(jobListLock);
        if (!AppendLocked(job))
            return false;
        count = jobs.size();
        RestartTimersLocked(job.GetTitle());
    }
    ShowJobCount(count);
    InsertRow(job, row);
    return true;
}

void JobManager::DeleteJob(int row, const Job& job)
{
    const auto titled = [&](const Job& listed) { return listed.GetTitle() == job.GetTitle(); };
    Job removed;
    {
        ListLock lock(jobListLock);
        const auto found = std::find_if(jobs.begin(), jobs.end(), titled);
        if (found == jobs.end())
            return;
        removed = *found;
    }
    wxString why;
    if (!DeleteJobFile(removed, &why)) {
        UserMessages::Error(wxString::Format(kNotDeleted, why));
        return;
    }
    size_t count = 0;
    {
        // Only the GUI thread takes jobs out of the list or retitles them,
        // so the job is still there.
        ListLock lock(jobListLock);
        const auto found = std::find_if(jobs.begin(), jobs.end(), titled);
        if (found == jobs.end())
            return;
        Disable(*found);
        jobs.erase(found);
        count = jobs.size();
    }
    // A row index that no longer shows the job would take another job's row.
    MainWindowView* window = MainWindow();
    if (window && (row < 0 || window->GetJobRowTitle(row) != removed.GetTitle()))
        row = window->FindJobRow(removed.GetTitle());
    DeleteRow(row);
    ShowJobCount(count);
}

bool JobManager::ReplaceJob(Job& job, const wxString& newTitle)
{
    const wxString title = newTitle.empty() ? job.GetTitle() : newTitle;
    const wxString problem = JobTitleProblem(title);
    if (!problem.empty()) {
        UserMessages::Error(problem);
        return false;
    }
    if (!IsListed(job))
        return false;
    const wxString takenBy = TitleTakenBy(title, &job);
    if (!takenBy.empty()) {
        UserMessages::Error(JobTitleTakenText(title, takenBy));
        return false;
    }
    Job renamed = FindJob(job);
    renamed.SetTitle(title);
    wxString notReplaced;
    if (!ReplaceJobFile(job, renamed, &notReplaced)) {
        UserMessages::Error(notReplaced);
        return false;
    }
    // The list is checked and changed on the GUI thread only: nothing took
    // the job or the title since the checks above.
    Job retitled;
    size_t count = 0;
    const auto retitle = [&](Job& listed) { ChangeListedJob(listed, [&](Job& each) { each.SetTitle(title); }); };
    if (SwapListedJob(job, retitle, retitled, count) != SwapResult::Swapped)
        return false;
    MoveRow(job.GetTitle(), retitled, count);
    job = retitled;
    return true;
}

bool JobManager::SaveJobFile(const Job& job, wxString* why)
{
    Manager::Instance()->GetConfigManager();
    wxString reason;
    const bool saved = FileStore().Save(job, reason);
    if (why)
        *why = reason;
    return saved;
}

bool JobManager::DeleteJobFile(const Job& job, wxString* why)
{
    Manager::Instance()->GetConfigManager();
    wxString reason;
    const bool deleted = FileStore().Delete(job, reason);
    if (why)
        *why = reason;
    return deleted;
}

bool JobManager::ReplaceJobFile(const Job& previous, const Job& job, wxString* problem)
{
    const wxString& title = previous.GetTitle();
    const bool retitled = job.GetTitle() != title;
    wxString why;
    // Renamed first, so that no moment has a file under each title: both
    // would be listed at the next start.
    if (retitled && !MoveJobFile(title, job.GetTitle(), why)) {
        if (problem)
            *problem = wxString::Format(kNotRenamed, why);
        return false;
    }
    if (SaveJobFile(job, &why))
        return true;
    wxString notMovedBack;
    if (retitled && !MoveJobFile(job.GetTitle(), title, notMovedBack))
        why << "\n" << notMovedBack;
    if (problem)
        *problem = wxString::Format(kNotSaved, why);
    return false;
}

bool JobManager::EditJob(Job& job, int page)
{
    JobEditor* editor = Installed<JobEditor>::Current();
    if (!editor)
        return false;
    const Job previous = job;
    const bool wasListed = IsListed(previous);
    bool listedAnew = false;
    Job listed;
    const auto save = [&](Job& edited) -> std::optional<JobSaveProblem> {
        const wxString refusal = TitleRefusal(edited.GetTitle(), &previous);
        if (!refusal.empty())
            return JobSaveProblem{refusal, 0};
        if (!wasListed)
            return std::nullopt;
        // Gone while the editor was open: nothing to store.
        if (!IsListed(previous))
            return std::nullopt;
        wxString problem;
        if (!ReplaceJobFile(previous, edited, &problem))
            return JobSaveProblem{problem, kShownJobEditorPage};
        // Checked and changed on the GUI thread only, so the swap follows
        // the checks above; the file holds only fields the edit gives.
        size_t count = 0;
        const auto edit = [&](Job& each) { ChangeListedJob(each, [&](Job& job) { ApplyEdit(job, edited); }); };
        if (SwapListedJob(previous, edit, listed, count) == SwapResult::Swapped) {
            listedAnew = true;
            MoveRow(previous.GetTitle(), listed, count);
        }
        return std::nullopt;
    };
    if (!editor->Edit(job, true, page, save))
        return false;
    if (!wasListed)
        return true;
    job = listedAnew ? listed : previous;
    return listedAnew;
}

bool JobManager::IsListed(const Job& job) const
{
    ListLock lock(jobListLock);
    return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

wxString JobManager::TitleTakenBy(const wxString& title, const Job* job)
{
    {
        ListLock lock(jobListLock);
        const auto found = job ? FindEqualLocked(*job) : jobs.end();
        const Job* clash = TitleClashLocked(title, job ? job->GetTitle() : wxString(),
                                            found != jobs.end() ? &*found : nullptr);
        if (clash)
            return clash->GetTitle();
    }
    const bool ownFile = job && job->GetTitle() == title;
    return !ownFile && FileStore().HasFile(title) ? title : wxString();
}

wxString JobManager::TitleRefusal(const wxString& title, const Job* job)
{
    const wxString problem = JobTitleProblem(title);
    if (!problem.empty())
        return problem;
    const wxString takenBy = TitleTakenBy(title, job);
    return takenBy.empty() ? wxString() : JobTitleTakenText(title, takenBy);
}

JobManager::SwapResult JobManager::SwapListedJob(const Job& previous, const Replacement& change, Job& replacement,
                                                 size_t& count)
{
    ListLock lock(jobListLock);
    const auto found = FindEqualLocked(previous);
    if (found == jobs.end())
        return SwapResult::NotListed;
    Job changed = *found;
    change(changed);
    if (!IsValidJobTitle(changed.GetTitle()) || TitleClashLocked(changed.GetTitle(), found->GetTitle(), &*found))
        return SwapResult::TitleTaken;
    jobs.erase(found);
    jobs.push_back(changed);
    RestartTimersLocked(changed.GetTitle());
    // The timer is shared with the job replaced; left running, it would
    // start that job's backups.
    if (jobs.back().IsDisabled())
        jobs.back().StopTimer();
    replacement = jobs.back();
    count = jobs.size();
    return SwapResult::Swapped;
}

JobManager::JobList::iterator JobManager::FindEqualLocked(const Job& job)
{
    return std::find(jobs.begin(), jobs.end(), job);
}

const Job* JobManager::TitleClashLocked(const wxString& title, const wxString& ownTitle, const Job* except) const
{
    const auto clash = std::find_if(jobs.begin(), jobs.end(), [&](const Job& listed) {
        return &listed != except && JobTitleClashes(title, ownTitle, listed.GetTitle());
    });
    return clash != jobs.end() ? &*clash : nullptr;
}

bool JobManager::AppendLocked(const Job& job)
{
    // Only an equal title is refused here: jobs stored before titles had
    // to differ in more than case are loaded all the same. Every command
    // that gives a title refuses a clash first (TitleRefusal).
    const auto equal = [&](const Job& listed) { return listed.GetTitle() == job.GetTitle(); };
    if (!IsValidJobTitle(job.GetTitle()) || std::any_of(jobs.begin(), jobs.end(), equal))
        return false;
    jobs.push_back(job);
    return true;
}

void JobManager::RestartTimersLocked(const wxString& title)
{
    for (Job& job : jobs) {
        if (job.GetTitle() == title && !job.IsDisabled())
            job.RestartTimer();
    }
}

JobFileStore& JobManager::FileStore()
{
    static JobsFolderStore jobsFolder;
    return fileStore ? *fileStore : jobsFolder;
}

bool JobManager::MoveJobFile(const wxString& title, const wxString& newTitle, wxString& why)
{
    return FileStore().Move(title, newTitle, why);
}

void JobManager::RushJob(const Job& job, bool moveSchedule)
{
    if (!IsGuiThread()) {
        PostToGuiThread([job, moveSchedule] { JobManager::Instance()->RushJob(job, moveSchedule); });
        return;
    }
    const wxDateTime now = Clock::CurrentTime();
    const BackupType type = job.GetNextBackupType(now);
    const SchedulePart* parts[] = {job.GetFullSchedulePart(), job.GetDifferentialSchedulePart(),
                                   job.GetIncrementalSchedulePart()};
    if (type != BackupTypeFull && type != BackupTypeDifferential && type != BackupTypeIncremental)
        return;
    if (moveSchedule)
        MoveSchedulePartStart(job.GetTitle(), *parts[type], now.GetHour(), now.GetMinute(), now.GetSecond());
    BackupLauncher::StartBackupWithCurrent(job, type);
}

// ---- The job commands of the main window ----

void JobManager::NewJob()
{
    Job job;
    CreateJob(job);
}

bool JobManager::CreateJob(Job& job)
{
    bool listed = false;
    const auto save = [&](Job& edited) -> std::optional<JobSaveProblem> {
        // The editor checks the listed titles; this check also keeps a file
        // that is there but not listed from being written over.
        const wxString refusal = TitleRefusal(edited.GetTitle(), nullptr);
        if (!refusal.empty())
            return JobSaveProblem{refusal, 0};
        wxString why;
        if (!SaveJobFile(edited, &why))
            return JobSaveProblem{wxString::Format(kNotSaved, why), kShownJobEditorPage};
        // Listed on the GUI thread right after the title's check.
        listed = AddJob(edited, -1);
        return std::nullopt;
    };
    if (!JobEditor::EditWithCurrent(job, false, 0, save) || !listed)
        return false;
    UpdateJobStatisticsAsync(job);
    return true;
}

bool JobManager::EditSelectedJobAndSave()
{
    return EditSelected(0);
}

bool JobManager::EditSelectedJob()
{
    return EditSelected(1);
}

bool JobManager::EditSelected(int page)
{
    // Without a selected row there is no listed job to edit; a job edited
    // from nothing would only write a file that belongs to no job.
    if (GetSelectedRow() < 0)
        return false;
    Job job = GetSelectedJob();
    if (!IsListed(job) || !EditJob(job, page))
        return false;
    UpdateJobStatisticsAsync(job);
    return true;
}

void JobManager::DisableSelectedJob()
{
    const Job selected = GetSelectedJob();
    if (IsListed(selected)) {
        // The file first; the copy's schedules are its own, its timer is not.
        Job unscheduled = FindJob(selected);
        DisableSchedules(unscheduled);
        wxString why;
        if (SaveJobFile(unscheduled, &why)) {
            ListLock lock(jobListLock);
            const auto listed = FindEqualLocked(selected);
            if (listed != jobs.end())
                Disable(*listed);
        } else {
            UserMessages::Error(wxString::Format(kNotSaved, why));
        }
    }
    // The list is shown anew in every case, the job still selected.
    ShowAllJobs();
    SelectRow(selected.GetTitle());
}

void JobManager::DuplicateSelectedJob()
{
    if (GetSelectedRow() < 0)
        return;
    const Job selected = GetSelectedJob();
    if (!IsListed(selected))
        return;
    // Made field by field, so that the copy shares neither the timer nor
    // the backups of the selected job.
    Job copy;
    copy.TakeEditorFields(selected);
    copy.SetStatus(selected.GetStatus());
    copy.SetSourceSize(selected.GetSourceSize());
    copy.SetSourceFileCount(selected.GetSourceFileCount());
    const wxString title = FreeCopyTitle(selected.GetTitle());
    if (title.empty())
        return;
    copy.SetTitle(title);
    wxString why;
    if (!SaveJobFile(copy, &why)) {
        UserMessages::Error(wxString::Format(kNotSaved, why));
        return;
    }
    // Listed on the GUI thread right after the title's check; the copy is
    // the job selected from now on.
    if (AddJob(copy, -1))
        SelectRow(copy.GetTitle());
}

wxString JobManager::FreeCopyTitle(const wxString& title)
{
    const wxString first = title + kCopySuffix;
    for (int number = 1;; ++number) {
        const wxString candidate = number == 1 ? first : wxString::Format("%s %d", first, number);
        const wxString problem = JobTitleProblem(candidate);
        if (!problem.empty()) {
            UserMessages::Error(problem);
            return wxString();
        }
        if (TitleTakenBy(candidate, nullptr).empty())
            return candidate;
    }
}

void JobManager::RenameSelectedJob()
{
    if (GetSelectedRow() < 0)
        return;
    Job job = GetSelectedJob();
    const wxString answer = UserQuestions::AskTextWithCurrent("Enter a new title: ", "Rename Job", job.GetTitle());
    if (answer.empty())
        return;
    // ReplaceJob refuses (with its message) a title that cannot name a file
    // or that another job bears.
    ReplaceJob(job, answer);
}

void JobManager::DeleteSelectedJob()
{
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    const Job job = GetSelectedJob();
    if (!ConfirmWithMemory(kAskJobDelete, "Are you sure you want to delete the selected job?", kConfirmDeletion))
        return;
    DeleteJob(row, job);
}

void JobManager::DeleteAllJobs()
{
    if (!ConfirmWithMemory(kAskJobDelete, "Are you sure you want to permanently delete all the jobs?",
                           kConfirmDeletion))
        return;
    if (InterfaceManager* ui = InterfaceManager::Existing())
        ui->ClearJobDetails();
    std::vector<wxString> reasons;
    for (const Job& job : GetJobs()) {
        wxString why;
        if (!DeleteJobFile(job, &why)) {
            reasons.push_back(why);
            continue;
        }
        ListLock lock(jobListLock);
        const auto found = FindEqualLocked(job);
        if (found != jobs.end()) {
            Disable(*found);
            jobs.erase(found);
        }
    }
    if (reasons.empty()) {
        ShowJobCount(0);
        return;
    }
    ShowAllJobs();
    ShowJobCount(GetJobs().size());
    wxString why;
    for (const wxString& reason : reasons)
        why += (why.empty() ? "" : "\n") + reason;
    UserMessages::Error(wxString::Format(kNotDeleted, why));
}
