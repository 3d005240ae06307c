// The texts beside the job list: a job's details and the summary of all
// jobs, and the selection that decides which of them the window shows when
// details threads finish out of order.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "core/Format.h"
#include "core/ui/SortValue.h"
#include "jobs/Job.h"
#include "jobs/JobDetails.h"
#include "support/EventLoop.h"

using quorvel::test::RunEventLoopUntil;

namespace {

using Fields = std::array<wxString, 4>;

// Sets only the title, status and source size, the values the summary reads.
Job JobWith(const wxString& title, JobStatus status, uint64_t size)
{
    Job job;
    job.SetTitle(title);
    job.SetStatus(status);
    job.SetSourceSize(size);
    return job;
}

// Puts the text in the first field alone, so a shown result can be told apart by fields[0].
JobDetails Marked(const wxString& text)
{
    JobDetails details;
    details.fields[0] = text;
    return details;
}

}  // namespace

// An empty list gives None for every count and 0.00 KB. Only Scheduled, Running and Failed
// statuses are counted, and a count ends with a space. The size adds all seven sources in 64 bits:
// six KB plus six GB, which formats as 6.00 GB. A summary has no backup rows.
TEST(JobDetailsTest, SummaryCountsScheduledRunningAndFailedAndAddsEverySourceSize)
{
    EXPECT_EQ(BuildStatusSummary({}).fields,
              (Fields{"Scheduled: None", "Running: None", "Failed: None", "Collection Size: 0.00 KB"}));

    const std::vector<Job> jobs = {
        JobWith("a", JobStatusScheduled, 1024),       JobWith("b", JobStatusScheduled, 1024),
        JobWith("c", JobStatusRunning, 1024),         JobWith("d", JobStatusDisabled, 1024),
        JobWith("e", JobStatusEnabled, 1024),         JobWith("f", JobStatusWarnings, 1024),
        JobWith("g", JobStatusScheduled, 6ULL << 30),  // larger than 32 bits can count
    };
    const JobDetails summary = BuildStatusSummary(jobs);
    EXPECT_EQ(summary.fields, (Fields{"Scheduled: 3 ", "Running: 1 ", "Failed: None",
                                      "Collection Size: " + FormatFileSize((6ULL << 30) + 6 * 1024)}));
    EXPECT_EQ(summary.fields[3], "Collection Size: 6.00 GB");
    EXPECT_TRUE(summary.rows.empty());
}

// While the source size is zero, both size and file count read Checking...., even with a file
// count set. Rows come oldest first whatever order the backups were added in. Each row takes the
// last note whose archive path matches exactly, so the note under a differently cased path is not
// used.
TEST(JobDetailsTest, DetailsShowCheckingUntilCountedAndOneRowPerBackupWithItsLastNote)
{
    Job job = JobWith("Photos", JobStatusFailed, 0);
    job.SetSourceFileCount(12);
    EXPECT_EQ(BuildJobDetails(job).fields, (Fields{"Status: Failed", "Source Size: Checking....",
                                                  "Files In Source: Checking....",
                                                  "Backups Available: No Backups Available"}));
    EXPECT_TRUE(BuildJobDetails(job).rows.empty());

    job.SetSourceSize(5ULL << 30);
    const wxDateTime older(1, wxDateTime::Mar, 2016, 9, 0, 0);
    const wxDateTime newer(2, wxDateTime::Mar, 2016, 14, 30, 5);
    job.AddBackup(newer, "/b/Photos/_iPhotos_2.zip", "Incremental");
    job.AddBackup(older, "/b/Photos/Photos_1.zip", "Full");
    job.SetBackupNote("/b/Photos/_iPhotos_2.zip", "first");
    job.GetBackupNotes().push_back({"/b/Photos/_iPhotos_2.zip", "second"});
    job.GetBackupNotes().push_back({"/b/photos/Photos_1.zip", "another case, another archive"});

    const JobDetails details = BuildJobDetails(job);
    EXPECT_EQ(details.fields, (Fields{"Status: Failed", "Source Size: 5.00 GB", "Files In Source: 12",
                                      "Backups Available: 2"}));
    EXPECT_EQ(details.rows,
              (std::vector<BackupsListRow>{
                  {"Full", FormatDateTime(older), "/b/Photos/Photos_1.zip", "No Notes Saved", SortValue::Of(older)},
                  {"Incremental", FormatDateTime(newer), "/b/Photos/_iPhotos_2.zip", "second",
                   SortValue::Of(newer)}}));
}

// The archives that could not be read follow the backups in the list, each
// with the system's reason in its note; one that is deleted goes.
TEST(JobDetailsTest, ArchivesThatCouldNotBeReadFollowTheBackupsWithTheirReasons)
{
    Job job = JobWith("Home", JobStatusScheduled, 1024);
    const wxDateTime created(1, wxDateTime::Mar, 2016, 9, 0, 0);
    job.AddBackup(created, "/b/Home/_fHome_1.zip", "Full");
    job.GetUnreadableBackups() = {{"/b/Home/_iHome_2.zip", "Permission denied"},
                                  {"/b/Home/_iHome_3.zip", "Input/output error"}};

    // Unreadable archives are not counted in Backups Available.
    JobDetails details = BuildJobDetails(job);
    EXPECT_EQ(details.fields[3], "Backups Available: 1");
    EXPECT_EQ(details.rows,
              (std::vector<BackupsListRow>{
                  {"Full", FormatDateTime(created), "/b/Home/_fHome_1.zip", "No Notes Saved", SortValue::Of(created)},
                  // No time: they sort after the backups.
                  {kUnreadableKind, "", "/b/Home/_iHome_2.zip", "Cannot be read: Permission denied"},
                  {kUnreadableKind, "", "/b/Home/_iHome_3.zip", "Cannot be read: Input/output error"}}));

    // Removing by path also takes out an unreadable entry, leaving the backup and the third
    // archive.
    job.RemoveBackup("/b/Home/_iHome_2.zip");
    details = BuildJobDetails(job);
    ASSERT_EQ(details.rows.size(), 2u);
    EXPECT_EQ(details.rows[1].archive, "/b/Home/_iHome_3.zip");
}

// The calls that the details threads hand to the GUI thread, kept so that
// the test runs them in the order it wants.
class HeldPosts {
public:
    // The returned Post only stores each call under the lock and counts it. Nothing runs until the
    // test calls Run, so the test decides the order in which results arrive.
    JobDetailsPublisher::Post Poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(std::move(call));
            ++count;
        };
    }
    // count is atomic so that a waiting loop can read it without the lock while threads post.
    bool Holds(int wanted) const { return count.load() >= wanted; }
    // The call is copied out under the lock and run outside it, so a call that posts again does
    // not block on the non-recursive mutex.
    void Run(size_t index)
    {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> lock(mutex);
            call = calls.at(index);
        }
        call();
    }

private:
    std::mutex mutex;
    std::vector<std::function<void()>> calls;
    std::atomic<int> count{0};
};

// Whichever order A's and B's threads post in, only B's result is shown. ShowNow adds no post: its
// summary is shown and C's result, run afterwards, is dropped. Running an old post again before
// D's adds nothing, and D's own result is shown.
TEST(JobDetailsTest, AResultOfAnEarlierSelectionIsDroppedHoweverTheThreadsFinish)
{
    std::vector<wxString> shown;
    HeldPosts posts;
    // Each thread's result names its job.
    JobDetailsPublisher publisher([&](const JobDetails& details) { shown.push_back(details.fields[0]); },
                                  [](const Job& job) { return Marked(job.GetTitle()); }, posts.Poster());

    publisher.ShowJob(JobWith("A", JobStatusScheduled, 0));
    publisher.ShowJob(JobWith("B", JobStatusScheduled, 0));
    ASSERT_TRUE(RunEventLoopUntil([&] { return posts.Holds(2); }));
    posts.Run(1);
    posts.Run(0);  // A's thread was the slower one
    EXPECT_EQ(shown, std::vector<wxString>{"B"});

    // Deselected while C's details are built: the summary stays.
    shown.clear();
    publisher.ShowJob(JobWith("C", JobStatusScheduled, 0));
    publisher.ShowNow(Marked("summary"));
    ASSERT_TRUE(RunEventLoopUntil([&] { return posts.Holds(3); }));
    posts.Run(2);
    EXPECT_EQ(shown, std::vector<wxString>{"summary"});

    // The newest selection's result is shown, also after older ones ran.
    shown.clear();
    publisher.ShowJob(JobWith("D", JobStatusScheduled, 0));
    ASSERT_TRUE(RunEventLoopUntil([&] { return posts.Holds(4); }));
    posts.Run(0);
    posts.Run(3);
    EXPECT_EQ(shown, std::vector<wxString>{"D"});
}

TEST(JobDetailsTest, AResultArrivingAfterTheWindowWentReachesNothing)
{
    HeldPosts posts;
    bool shown = false;
    {
        // The publisher is destroyed at the end of this block while its post is still held, so
        // running the post afterwards must not reach the display callback.
        JobDetailsPublisher publisher([&](const JobDetails&) { shown = true; }, BuildJobDetails, posts.Poster());
        publisher.ShowJob(JobWith("A", JobStatusScheduled, 0));
        ASSERT_TRUE(RunEventLoopUntil([&] { return posts.Holds(1); }));
    }
    posts.Run(0);
    EXPECT_FALSE(shown);
}

TEST(JobDetailsTest, DetailsBuiltOnTheirThreadReachTheGuiThread)
{
    std::vector<Fields> shown;
    // With only the display callback given, the result comes through the event loop, which is run
    // until something is shown.
    JobDetailsPublisher publisher([&](const JobDetails& details) { shown.push_back(details.fields); });
    Job job = JobWith("Photos", JobStatusScheduled, 2048);
    job.SetSourceFileCount(3);

    publisher.ShowJob(job);

    ASSERT_TRUE(RunEventLoopUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown.front(), (Fields{"Status: Scheduled", "Source Size: 2.00 KB", "Files In Source: 3",
                                     "Backups Available: No Backups Available"}));
}
