#include "jobs/JobManager.h"

#include <algorithm>
#include <mutex>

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
#include "jobs/JobTitle.h"

JobManager* JobManager::instance = nullptr;

namespace {

using ListLock = std::lock_guard<std::recursive_mutex>;

const char* const kTitleTaken = "The job title you have entered already belongs to another job.";
const char* const kTitleEmpty = "Please provide a title for the job.";
const char* const kTitleForbiddenCharacters = "A job title can't contain these characters: /:?*\"<>| .";
const char* const kConfirmDeletion = "Confirm deletion:";
const char* const kAskJobDelete = "AskJobDelete";
const char* const kCopySuffix = " - Copy";
const char* const kTitleNotAFileName =
    "A job title can't be \".\" or \"..\", nor contain a backslash or a control character.";

// Why the text cannot be a job's title; empty when it can.
wxString TitleProblem(const wxString& title)
{
    if (IsValidJobTitle(title))
        return wxString();
    if (title.empty())
        return kTitleEmpty;
    if (HasInvalidFileNameChars(title))
        return kTitleForbiddenCharacters;
    return kTitleNotAFileName;
}

class JobsFolderStore : public JobFileStore {
public:
    bool Save(const Job& job) override { return SettingsFileParser::SaveJobFile(job); }
    bool Delete(const Job& job) override { return SettingsFileParser::DeleteJobFile(job); }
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

// The job that replaced the one titled `oldTitle` takes that job's row, or
// is appended when that job had none.
void MoveRow(const wxString& oldTitle, const Job& job, size_t jobCount)
{
    const int row = FindRow(oldTitle);
    DeleteRow(row);
    ShowJobCount(jobCount);
    InsertRow(job, row);
}

// An edit that is not taken: told to the user (unless `problem` is empty)
// and undone in the caller's copy.
bool RefuseEdit(Job& job, const Job& previous, const wxString& problem)
{
    if (!problem.empty())
        UserMessages::Error(problem);
    job = previous;
    return false;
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

// Takes the job out of service: no schedule enabled, no timer running.
void Disable(Job& job)
{
    for (Schedule& schedule : job.GetSchedules())
        schedule.enabled = false;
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

void JobManager::RemoveBackup(const Job& job, const wxString& path)
{
    ListLock lock(jobListLock);
    const auto found = FindEqualLocked(job);
    if (found != jobs.end())
        found->RemoveBackup(path);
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
    Job removed;
    size_t count = 0;
    {
        ListLock lock(jobListLock);
        const auto found = std::find_if(jobs.begin(), jobs.end(),
                                        [&](const Job& listed) { return listed.GetTitle() == job.GetTitle(); });
        if (found == jobs.end())
            return;
        Disable(*found);
        removed = *found;
        jobs.erase(found);
        count = jobs.size();
    }
    // A row index that no longer shows the job would take another job's row.
    MainWindowView* window = MainWindow();
    if (window && (row < 0 || window->GetJobRowTitle(row) != removed.GetTitle()))
        row = window->FindJobRow(removed.GetTitle());
    DeleteRow(row);
    DeleteJobFile(removed);
    ShowJobCount(count);
}

bool JobManager::ReplaceJob(Job& job, const wxString& newTitle)
{
    const wxString title = newTitle.empty() ? job.GetTitle() : newTitle;
    const wxString problem = TitleProblem(title);
    if (!problem.empty()) {
        UserMessages::Error(problem);
        return false;
    }
    Job retitled;
    size_t count = 0;
    switch (SwapListedJob(job, [&](Job& listed) { listed.SetTitle(title); }, retitled, count)) {
    case SwapResult::NotListed:
        return false;
    case SwapResult::TitleTaken:
        UserMessages::Error(kTitleTaken);
        return false;
    case SwapResult::Swapped:
        break;
    }
    MoveRow(job.GetTitle(), retitled, count);
    ReplaceJobFile(job, retitled);
    job = retitled;
    return true;
}

void JobManager::DeleteAllJobFiles()
{
    std::vector<Job> disabled;
    {
        ListLock lock(jobListLock);
        for (Job& job : jobs) {
            Disable(job);
            disabled.push_back(job);
        }
    }
    for (const Job& job : disabled)
        DeleteJobFile(job);
}

bool JobManager::SaveJobFile(const Job& job)
{
    Manager::Instance()->GetConfigManager();
    return FileStore().Save(job);
}

bool JobManager::DeleteJobFile(const Job& job)
{
    Manager::Instance()->GetConfigManager();
    return FileStore().Delete(job);
}

bool JobManager::ReplaceJobFile(const Job& previous, const Job& job)
{
    if (!SaveJobFile(job))
        return false;
    // Same title, same file: it was just written and must stay.
    if (previous.GetTitle() != job.GetTitle())
        DeleteJobFile(previous);
    return true;
}

bool JobManager::EditJob(Job& job, int page)
{
    JobEditor* editor = Installed<JobEditor>::Current();
    if (!editor)
        return false;
    const Job previous = job;
    const bool wasListed = IsListed(previous);
    if (!editor->Edit(job, true, page))
        return false;

    const wxString problem = TitleProblem(job.GetTitle());
    if (!problem.empty())
        return RefuseEdit(job, previous, problem);
    if (!wasListed)
        return IsTitleTaken(job.GetTitle()) ? RefuseEdit(job, previous, kTitleTaken) : true;
    Job listed;
    size_t count = 0;
    switch (SwapListedJob(previous, [&](Job& each) { ApplyEdit(each, job); }, listed, count)) {
    case SwapResult::NotListed:
        return RefuseEdit(job, previous, wxString());
    case SwapResult::TitleTaken:
        return RefuseEdit(job, previous, kTitleTaken);
    case SwapResult::Swapped:
        break;
    }
    job = listed;
    MoveRow(previous.GetTitle(), job, count);
    return true;
}

bool JobManager::IsListed(const Job& job) const
{
    ListLock lock(jobListLock);
    return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
}

bool JobManager::IsTitleTaken(const wxString& title) const
{
    ListLock lock(jobListLock);
    return IsTitleTakenLocked(title, nullptr);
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
    if (!IsValidJobTitle(changed.GetTitle()) || IsTitleTakenLocked(changed.GetTitle(), &*found))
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

bool JobManager::IsTitleTakenLocked(const wxString& title, const Job* except) const
{
    return std::any_of(jobs.begin(), jobs.end(),
                       [&](const Job& listed) { return &listed != except && listed.GetTitle() == title; });
}

bool JobManager::AppendLocked(const Job& job)
{
    if (!IsValidJobTitle(job.GetTitle()) || IsTitleTakenLocked(job.GetTitle(), nullptr))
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
    if (!JobEditor::EditWithCurrent(job, false, 0))
        return;
    if (!AddJob(job, -1)) {
        // The editor checks the title; one taken meanwhile is refused here,
        // so that no other job's file is written over.
        const wxString problem = TitleProblem(job.GetTitle());
        UserMessages::Error(problem.empty() ? wxString(kTitleTaken) : problem);
        return;
    }
    UpdateJobStatisticsAsync(job);
    SaveJobFile(job);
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
    const Job previous = job;
    if (!IsListed(previous) || !EditJob(job, page))
        return false;
    UpdateJobStatisticsAsync(job);
    ReplaceJobFile(previous, job);
    return true;
}

void JobManager::DisableSelectedJob()
{
    if (GetSelectedRow() >= 0) {
        const Job selected = GetSelectedJob();
        Job disabled;
        bool found = false;
        {
            ListLock lock(jobListLock);
            const auto listed = FindEqualLocked(selected);
            if (listed != jobs.end()) {
                Disable(*listed);
                disabled = *listed;
                found = true;
            }
        }
        if (found)
            SaveJobFile(disabled);
    }
    // The list is shown anew in every case.
    ShowAllJobs();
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
    copy.SetTitle(selected.GetTitle() + kCopySuffix);
    copy.SetStatus(selected.GetStatus());
    copy.SetSourceSize(selected.GetSourceSize());
    copy.SetSourceFileCount(selected.GetSourceFileCount());
    if (!AddJob(copy, -1)) {
        const wxString problem = TitleProblem(copy.GetTitle());
        UserMessages::Error(problem.empty() ? wxString(kTitleTaken) : problem);
        return;
    }
    SaveJobFile(copy);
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
    DeleteAllJobFiles();
    {
        ListLock lock(jobListLock);
        jobs.clear();
    }
    ShowJobCount(0);
}
