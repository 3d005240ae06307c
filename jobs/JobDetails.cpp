/*
 * Builds the texts of one job's details and of a summary over all jobs, and delivers them through
 * JobDetailsPublisher. ShowJob builds on a detached thread from a copy of the job and hands the
 * result to `post`. Every request raises the shared serial, and a result is shown only when its
 * serial is still the latest and `show` is still set, so older or late results are dropped.
 */
#include "jobs/JobDetails.h"

#include <system_error>
#include <thread>
#include <utility>

#include "core/Format.h"

namespace {

const char* const kChecking = "Checking....";
const char* const kNoNotes = "No Notes Saved";

// The last note saved for the archive; "No Notes Saved" without one.
wxString NoteOf(const Job& job, const wxString& archive)
{
    // Later entries overwrite earlier ones, so the last note listed for the archive wins.
    wxString note = kNoNotes;
    for (const auto& [file, text] : job.GetBackupNotes()) {
        if (file == archive)
            note = text;
    }
    return note;
}

wxString CountText(const char* label, int count)
{
    // With a count of 0, "Running" gives "Running: None".
    return count == 0 ? wxString::Format("%s: None", label) : wxString::Format("%s: %d ", label, count);
}

}  // namespace

JobDetails BuildJobDetails(const Job& job)
{
    // A size of 0 is what a job shows until its statistics are gathered.
    const bool counted = job.GetSourceSize() != 0;
    // Whether the statistics are counted is judged by the size alone, so a source of size 0 shows
    // "Checking...." for the file count too.
    const wxString size = counted ? FormatFileSize(job.GetSourceSize()) : wxString(kChecking);
    const wxString files =
        counted ? wxString::Format("%lld", static_cast<long long>(job.GetSourceFileCount())) : wxString(kChecking);
    const BackupCatalogue& backups = job.GetBackups();
    const wxString available =
        backups.empty() ? wxString("No Backups Available") : wxString::Format("%d", static_cast<int>(backups.size()));

    JobDetails details;
    details.jobTitle = job.GetTitle();
    details.fields = {wxString::Format("Status: %s", Job::StatusToString(job.GetStatus())),
                      wxString::Format("Source Size: %s", size), wxString::Format("Files In Source: %s", files),
                      wxString::Format("Backups Available: %s", available)};
    // Rows follow the catalogue's order: oldest first, with an invalid date first.
    for (const auto& [created, entry] : backups) {
        const auto& [archive, kind] = entry;
        details.rows.push_back({kind, FormatDateTime(created), archive, NoteOf(job, archive), SortValue::Of(created)});
    }
    // Unreadable archives come after all dated rows, with no date text and the sort value left at
    // its default.
    for (const UnreadableBackup& unreadable : job.GetUnreadableBackups())
        details.rows.push_back(
            {kUnreadableKind, wxString(), unreadable.archive, "Cannot be read: " + unreadable.reason});
    return details;
}

JobDetails BuildStatusSummary(const std::vector<Job>& jobs)
{
    int scheduled = 0;
    int running = 0;
    int failed = 0;
    uint64_t total = 0;
    // Jobs of other statuses are counted under no heading, but their sizes still add to the total.
    for (const Job& job : jobs) {
        switch (job.GetStatus()) {
        case JobStatusScheduled:
            ++scheduled;
            break;
        case JobStatusRunning:
            ++running;
            break;
        case JobStatusFailed:
            ++failed;
            break;
        default:
            break;
        }
        total += job.GetSourceSize();
    }
    JobDetails details;
    details.fields = {CountText("Scheduled", scheduled), CountText("Running", running), CountText("Failed", failed),
                      wxString::Format("Collection Size: %s", FormatFileSize(total))};
    return details;
}

JobDetailsPublisher::JobDetailsPublisher(Show show, Build build, Post post)
    : state(std::make_shared<State>()), build(std::move(build)), post(std::move(post))
{
    state->show = std::move(show);
}

JobDetailsPublisher::~JobDetailsPublisher()
{
    // A result still on its way after the publisher is gone finds `show` empty and is dropped. The
    // state lives on through the copies of the shared pointer.
    state->show = nullptr;
}

void JobDetailsPublisher::ShowJob(const Job& job)
{
    // If ShowJob(A) takes serial 1 and ShowJob(B) then takes 2, A's late result carries 1, does
    // not match, and is not shown.
    const unsigned serial = ++state->serial;
    // The thread holds its own copies only; it touches no window and no
    // state but the shared pointer it carries to the GUI thread.
    auto body = [carried = state, serial, job, build = build, post = post]() mutable {
        JobDetails details = build(job);
        post([carried = std::move(carried), serial, details = std::move(details)] {
            if (carried->show && carried->serial == serial)
                carried->show(details);
        });
    };
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the details are cheap enough to build here.
        Deliver(serial, build(job));
    }
}

void JobDetailsPublisher::ShowNow(const JobDetails& details)
{
    // Raising the serial here also discards any ShowJob result still pending.
    Deliver(++state->serial, details);
}

void JobDetailsPublisher::Deliver(unsigned serial, const JobDetails& details)
{
    if (state->show && state->serial == serial)
        state->show(details);
}
