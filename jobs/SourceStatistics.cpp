#include "jobs/SourceStatistics.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/Paths.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "platform/FileEntries.h"

namespace {

// One source to count, and where its totals go: a job holding what the
// count needs of the listed one (its title, source and destination).
struct CountRequest {
    Job job;
    SourceStatistics totals;
};

using JobFilter = std::function<bool(const Job&)>;

// The count depends on the destination too: the job's backups inside its
// source are left out of it.
bool IsFor(const CountRequest& request, const Job& job)
{
    return job.GetTitle() == request.job.GetTitle() && job.GetSource() == request.job.GetSource() &&
           job.GetDestination() == request.job.GetDestination();
}

CountRequest RequestFor(const Job& job)
{
    CountRequest request;
    request.job.SetTitle(job.GetTitle().Clone());
    request.job.SetSource(job.GetSource().Clone());
    request.job.SetDestination(job.GetDestination().Clone());
    return request;
}

// Deep copies: the walk runs on this thread with the lock released.
std::vector<CountRequest> TakeRequests(JobManager& jobs, const JobFilter& wanted)
{
    std::vector<CountRequest> requests;
    std::lock_guard<std::recursive_mutex> lock(jobs.GetJobListLock());
    jobs.ForEachListedJob([&](Job& job) {
        if (!wanted(job))
            return;
        const bool alreadyTaken = std::any_of(requests.begin(), requests.end(),
                                              [&](const CountRequest& request) { return IsFor(request, job); });
        if (!alreadyTaken)
            requests.push_back(RequestFor(job));
    });
    return requests;
}

void StoreTotals(JobManager& jobs, const std::vector<CountRequest>& requests)
{
    std::lock_guard<std::recursive_mutex> lock(jobs.GetJobListLock());
    jobs.ForEachListedJob([&](Job& job) {
        for (const CountRequest& request : requests) {
            if (IsFor(request, job)) {
                job.SetSourceSize(request.totals.size);
                job.SetSourceFileCount(request.totals.fileCount);
            }
        }
    });
}

void CountAndStore(JobManager& jobs, const JobFilter& wanted, const SourceCounter& count)
{
    std::vector<CountRequest> requests = TakeRequests(jobs, wanted);
    for (CountRequest& request : requests)
        request.totals = count(request.job);
    StoreTotals(jobs, requests);
    for (const CountRequest& request : requests)
        JobManager::ShowJobChanged(request.job.GetTitle());
}

// Nothing waits for a statistics thread or stops it; it ends with its walk.
// When no thread can be had, these numbers are simply not refreshed now.
void StartDetached(std::function<void()> body)
{
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

SourceStatistics DirFileCountTracker::Traverse() const
{
    SourceStatistics totals;
    // Folders still to list; a loop rather than recursion, so that a deep
    // tree cannot exhaust the thread's stack.
    std::vector<wxString> pending{WithTrailingBackslash(folder)};
    while (!pending.empty()) {
        const wxString current = std::move(pending.back());
        pending.pop_back();
        for (const wxString& name : platform::ListFolder(current).names) {
            const wxString path = current + name;
            const platform::EntryInfo entry = platform::ClassifyEntry(path);
            if (entry.kind == platform::EntryKind::Folder && !leftOut.Holds(entry.identity)) {
                pending.push_back(path + kPathSeparator);
            } else if (entry.kind == platform::EntryKind::File && !leftOut.Holds(entry.identity)) {
                totals.size += entry.size;
                ++totals.fileCount;
            }
        }
    }
    return totals;
}

SourceStatistics CountSourceFolder(const wxString& folder, const LeftOutFolders& leftOut)
{
    return DirFileCountTracker(folder, leftOut).Traverse();
}

SourceStatistics CountJobSource(const Job& job)
{
    const wxString source = job.GetSource();
    return CountSourceFolder(source, LeftOutFolders(job, source));
}

void UpdateSourceStatistics(Job& job)
{
    const SourceStatistics totals = CountJobSource(job);
    job.SetSourceSize(totals.size);
    job.SetSourceFileCount(totals.fileCount);
}

void UpdateJobStatistics(JobManager& jobs, const wxString& title, const SourceCounter& count)
{
    CountAndStore(jobs, [&title](const Job& job) { return job.GetTitle() == title; }, count);
}

void UpdateAllJobStatistics(JobManager& jobs, const SourceCounter& count)
{
    CountAndStore(jobs, [](const Job&) { return true; }, count);
}

void JobManager::UpdateJobStatisticsAsync(const Job& job)
{
    StartDetached([this, title = job.GetTitle().Clone()] { UpdateJobStatistics(*this, title); });
}

void JobManager::UpdateAllJobStatisticsAsync()
{
    StartDetached([this] { UpdateAllJobStatistics(*this); });
}
