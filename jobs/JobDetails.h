#pragma once

// What the main window shows beside its job list: the four fields of the
// status bar and the rows of the backups list, either for the selected job
// or, with no job selected, a summary of all jobs. Every text comes from
// data already in memory (the statistics and the catalogue), so building
// them touches no file.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "core/GuiThread.h"
#include "core/ui/SortValue.h"
#include "jobs/Job.h"

// One row of the backups list: "Backup Type", "Created", "Backup File",
// "Notes", and the time "Created" sorts by (none where it is empty).
struct BackupsListRow {
    wxString kind;
    wxString created;
    wxString archive;
    wxString note;
    SortValue createdValue{};

    bool operator==(const BackupsListRow& other) const
    {
        return kind == other.kind && created == other.created && archive == other.archive && note == other.note &&
               createdValue == other.createdValue;
    }
};

struct JobDetails {
    std::array<wxString, 4> fields;
    std::vector<BackupsListRow> rows;
    // The job whose backups the rows are; empty for the summary.
    wxString jobTitle;
};

// The kind a row shows for an archive named as a backup that could not be
// read; its note gives the system's reason.
inline const wxString kUnreadableKind = "Unreadable";

// The job's status, source size, files in the source and backups, and one
// row per catalogued backup, oldest first, with its last note; then one row
// per archive that could not be read.
JobDetails BuildJobDetails(const Job& job);
// The numbers of scheduled, running and failed jobs and the total size of
// all sources; no rows.
JobDetails BuildStatusSummary(const std::vector<Job>& jobs);

// Shows the details of the job list's selection as it changes. The details
// of a job are built on a thread of their own and shown on the GUI thread,
// but only while no later change came in: a slow result for a job that is
// no longer selected is dropped. Every operation runs on the GUI thread.
class JobDetailsPublisher {
public:
    using Show = std::function<void(const JobDetails&)>;
    using Build = std::function<JobDetails(const Job&)>;
    using Post = std::function<void(std::function<void()>)>;

    // `show` applies a result to the window, whole; `build` makes it from a
    // job copy (on the details thread); `post` hands a call from the details
    // thread to the GUI thread (PostToGuiThread; tests take the calls).
    explicit JobDetailsPublisher(Show show, Build build = BuildJobDetails, Post post = PostToGuiThread);
    // Results still being built reach nothing afterwards.
    ~JobDetailsPublisher();
    JobDetailsPublisher(const JobDetailsPublisher&) = delete;
    JobDetailsPublisher& operator=(const JobDetailsPublisher&) = delete;

    // A new selection: the job's details, built from this copy off the GUI
    // thread, shown unless another change comes first.
    void ShowJob(const Job& job);
    // A new selection shown at once (the summary); results of earlier
    // selections still being built are dropped.
    void ShowNow(const JobDetails& details);

private:
    // Touched on the GUI thread only; the details threads only carry it.
    struct State {
        unsigned serial = 0;
        Show show;
    };
    void Deliver(unsigned serial, const JobDetails& details);

    std::shared_ptr<State> state;
    Build build;
    Post post;
};
