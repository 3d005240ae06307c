// The file count and size of a job's source: the walk's rule for hidden
// files, links and special files, 64-bit sizes, and the statistics threads'
// hand-over with the job list (copy under the lock, walk without it, store
// only into jobs still listed as they were), and a count that ends as the
// program ends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/app.h>

#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "jobs/SourceStatistics.h"
#include "support/ChildTestRun.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

using quorvel::test::EventWaitLimit;
using quorvel::test::RunEventLoopUntil;

namespace {

class SourceStatisticsTest : public quorvel::test::TempDirTest {
protected:
    // A source with 3 files in its root and 2 in a hidden subfolder, a
    // hidden file, a link to a file outside, and entries that count nothing:
    // an empty folder, a link to a folder, a link back to the source itself,
    // a dangling link and a FIFO. 6 files, 1 + 20 + 300 + 4000 + 50000 + 7
    // bytes (the link counts its target's size).
    wxString MakeMixedSource()
    {
        WriteFile("source/a.txt", std::string(1, 'a'));
        WriteFile("source/b.doc", std::string(20, 'b'));
        WriteFile("source/.hidden", std::string(300, 'h'));
        WriteFile("source/.secret/c.txt", std::string(4000, 'c'));
        WriteFile("source/.secret/d.txt", std::string(50000, 'd'));
        WriteFile("outside/e.bin", std::string(7, 'e'));
        const wxString source = PathOf("source/");
        EXPECT_EQ(::mkdir((source + "empty").fn_str(), 0700), 0);
        EXPECT_EQ(::symlink(PathOf("outside/e.bin").fn_str(), (source + "link-to-file").fn_str()), 0);
        EXPECT_EQ(::symlink(PathOf("outside").fn_str(), (source + "link-to-folder").fn_str()), 0);
        EXPECT_EQ(::symlink(source.fn_str(), (source + ".secret/loop").fn_str()), 0);
        EXPECT_EQ(::symlink(PathOf("nowhere").fn_str(), (source + "dangling").fn_str()), 0);
        EXPECT_EQ(::mkfifo((source + "fifo").fn_str(), 0600), 0);
        return source;
    }
    static constexpr int64_t kMixedCount = 6;
    static constexpr uint64_t kMixedSize = 1 + 20 + 300 + 4000 + 50000 + 7;

    Job JobOn(const wxString& title, const wxString& source)
    {
        Job job;
        job.SetTitle(title);
        job.SetSource(source);
        job.SetDestination(PathOf("destination"));
        return job;
    }

    static Job Listed(JobManager& jobs, const wxString& title) { return jobs.FindJobByTitle(title); }
};

}  // namespace

TEST_F(SourceStatisticsTest, CountsEveryFileByTheRuleForLinksAndSpecialFilesWhateverTheFilters)
{
    const wxString mixed = MakeMixedSource();
    ASSERT_EQ(::mkdir(PathOf("bare").fn_str(), 0700), 0);
    const struct {
        const char* what;
        wxString source;
        int64_t count;
        uint64_t size;
    } cases[] = {
        {"a tree with hidden files, links and a FIFO", mixed, kMixedCount, kMixedSize},
        {"the same tree named without the trailing separator", PathOf("source"), kMixedCount, kMixedSize},
        {"an empty folder", PathOf("bare"), 0, 0},
        {"a missing folder", PathOf("missing"), 0, 0},
        {"no folder at all", wxString(), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = JobOn("Documents", c.source);
        // The filters shape backups, not the size of the source.
        job.SetExcludedFileFilter(".txt");
        job.SetIncludedFileFilter(".doc");
        job.AddExcludedFolder(mixed + ".secret");
        job.SetSourceSize(99);
        job.SetSourceFileCount(99);
        UpdateSourceStatistics(job);
        EXPECT_EQ(job.GetSourceFileCount(), c.count);
        EXPECT_EQ(job.GetSourceSize(), c.size);
    }
}

// The job's own backups inside its source are no part of it: its backups
// leave them out. Folders are known by what they are, not how they are
// spelled; a folder whose name only begins with theirs counts.
TEST_F(SourceStatisticsTest, TheJobsOwnBackupsInItsSourceAreNotCounted)
{
    const wxString source = PathOf("source/");
    WriteFile("source/a.txt", std::string(3, 'a'));
    WriteFile("source/Backups2/b.txt", std::string(5, 'b'));
    WriteFile("source/QuorvelNotes/n.txt", std::string(7, 'n'));
    WriteFile("source/Backups/Quorvel/Documents/_fDocuments.zip", std::string(1000, 'z'));
    WriteFile("source/Backups/other.txt", std::string(100, 'o'));
    WriteFile("source/Quorvel/Documents/_fDocuments.zip", std::string(2000, 'z'));
    ASSERT_EQ(::symlink((source + "Backups").fn_str(), PathOf("to-backups").fn_str()), 0);
    const struct {
        const char* what;
        wxString destination;
        int64_t count;
        uint64_t size;
    } cases[] = {
        // Another folder of that name is none of the job's backups.
        {"the destination inside the source", source + "Backups", 4, 3 + 5 + 7 + 2000},
        {"the destination named through a link", PathOf("to-backups"), 4, 3 + 5 + 7 + 2000},
        {"the destination spelled with ..", source + "QuorvelNotes/../Backups/", 4, 3 + 5 + 7 + 2000},
        {"the destination is the source", source, 5, 3 + 5 + 7 + 1000 + 100},
        {"the destination elsewhere", PathOf("elsewhere"), 6, 3 + 5 + 7 + 1000 + 100 + 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Job job = JobOn("Documents", source);
        job.SetDestination(c.destination);
        UpdateSourceStatistics(job);
        EXPECT_EQ(job.GetSourceFileCount(), c.count);
        EXPECT_EQ(job.GetSourceSize(), c.size);

        // The statistics threads count the same.
        JobManager jobs;
        ASSERT_TRUE(jobs.AddToJobsList(job));
        UpdateAllJobStatistics(jobs);
        EXPECT_EQ(Listed(jobs, "Documents").GetSourceFileCount(), c.count);
        EXPECT_EQ(Listed(jobs, "Documents").GetSourceSize(), c.size);
    }
}

TEST_F(SourceStatisticsTest, SizesBeyondFourGibibytesAreCountedWhole)
{
    const wxString big = WriteFile("source/big.img", "");
    constexpr uint64_t kFiveGiB = 5ULL << 30;
    ASSERT_EQ(::truncate(big.fn_str(), static_cast<off_t>(kFiveGiB)), 0);
    WriteFile("source/small", std::string(3, 's'));

    const SourceStatistics totals = CountSourceFolder(PathOf("source"));
    EXPECT_EQ(totals.size, kFiveGiB + 3);
    EXPECT_EQ(totals.fileCount, 2);
}

TEST_F(SourceStatisticsTest, ThreadBodiesStoreIntoTheListedJobsTheyCounted)
{
    JobManager jobs;
    WriteFile("first/one", std::string(10, '1'));
    WriteFile("second/one", std::string(5, '2'));
    WriteFile("second/two", std::string(5, '2'));
    ASSERT_TRUE(jobs.AddToJobsList(JobOn("First", PathOf("first"))));
    ASSERT_TRUE(jobs.AddToJobsList(JobOn("Second", PathOf("second"))));

    UpdateJobStatistics(jobs, "Second");
    EXPECT_EQ(Listed(jobs, "First").GetSourceFileCount(), 0);
    EXPECT_EQ(Listed(jobs, "Second").GetSourceFileCount(), 2);
    EXPECT_EQ(Listed(jobs, "Second").GetSourceSize(), 10u);

    UpdateAllJobStatistics(jobs);
    EXPECT_EQ(Listed(jobs, "First").GetSourceFileCount(), 1);
    EXPECT_EQ(Listed(jobs, "First").GetSourceSize(), 10u);
    EXPECT_EQ(Listed(jobs, "Second").GetSourceFileCount(), 2);
}

// The walk runs on its own thread and is held up at its start, while the
// list changes under it; then it finishes and stores.
TEST_F(SourceStatisticsTest, AJobThatLeftTheListOrChangedItsSourceOrDestinationMidWalkGetsNothing)
{
    WriteFile("first/one", std::string(10, '1'));
    WriteFile("second/one", std::string(5, '2'));
    WriteFile("elsewhere/one", std::string(1, 'e'));
    const struct {
        const char* what;
        bool stillListed;
        std::function<void(JobManager&)> change;
    } cases[] = {
        {"deleted", false, [](JobManager& jobs) { jobs.DeleteJob(-1, jobs.FindJobByTitle("First")); }},
        {"source edited", true,
         [this](JobManager& jobs) {
             jobs.ForEachListedJob([this](Job& job) {
                 if (job.GetTitle() == "First")
                     job.SetSource(PathOf("elsewhere"));
             });
         }},
        // Its backups inside the source would now be left out of the count.
        {"destination moved into the source", true,
         [this](JobManager& jobs) {
             jobs.ForEachListedJob([this](Job& job) {
                 if (job.GetTitle() == "First")
                     job.SetDestination(PathOf("first"));
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JobManager jobs;
        ASSERT_TRUE(jobs.AddToJobsList(JobOn("First", PathOf("first"))));
        ASSERT_TRUE(jobs.AddToJobsList(JobOn("Second", PathOf("second"))));

        std::promise<void> walking;
        std::promise<void> goOn;
        std::shared_future<void> released = goOn.get_future().share();
        bool toldWalking = false;
        const SourceCounter heldUp = [&](const Job& job) {
            if (!toldWalking) {
                toldWalking = true;
                walking.set_value();
                released.wait_for(EventWaitLimit());
            }
            return CountJobSource(job);
        };
        std::thread counter([&] { UpdateAllJobStatistics(jobs, heldUp); });
        EXPECT_EQ(walking.get_future().wait_for(EventWaitLimit()), std::future_status::ready);
        c.change(jobs);
        goOn.set_value();
        counter.join();

        // Nothing went back into the list for "First"; "Second" was stored.
        int64_t firstCount = -1;
        int listedFirst = 0;
        jobs.ForEachListedJob([&](Job& job) {
            if (job.GetTitle() == "First") {
                ++listedFirst;
                firstCount = job.GetSourceFileCount();
            }
        });
        EXPECT_EQ(listedFirst, c.stillListed ? 1 : 0);
        if (c.stillListed) {
            EXPECT_EQ(firstCount, 0);
        }
        EXPECT_EQ(Listed(jobs, "Second").GetSourceFileCount(), 1);
        EXPECT_EQ(Listed(jobs, "Second").GetSourceSize(), 5u);
    }
}

TEST_F(SourceStatisticsTest, TheAsyncStartsCountOnBackgroundThreads)
{
    // The process's collection: it outlives the detached threads.
    JobManager& jobs = *JobManager::Instance();
    const wxString source = MakeMixedSource();
    WriteFile("other/x", std::string(8, 'x'));
    Job documents = JobOn("Statistics Documents", source);
    ASSERT_TRUE(jobs.AddToJobsList(documents));
    ASSERT_TRUE(jobs.AddToJobsList(JobOn("Statistics Other", PathOf("other"))));

    jobs.UpdateJobStatisticsAsync(documents);
    EXPECT_TRUE(RunEventLoopUntil([&] { return Listed(jobs, "Statistics Documents").GetSourceFileCount() != 0; }));
    EXPECT_EQ(Listed(jobs, "Statistics Documents").GetSourceFileCount(), kMixedCount);
    EXPECT_EQ(Listed(jobs, "Statistics Documents").GetSourceSize(), kMixedSize);

    jobs.UpdateAllJobStatisticsAsync();
    EXPECT_TRUE(RunEventLoopUntil([&] { return Listed(jobs, "Statistics Other").GetSourceFileCount() != 0; }));
    EXPECT_EQ(Listed(jobs, "Statistics Other").GetSourceSize(), 8u);
    EXPECT_EQ(Listed(jobs, "Statistics Documents").GetSourceFileCount(), kMixedCount);
}

// The program may end while a count still walks a large source. The count
// is held up until the application has begun to go away (its OnExit ran, as
// at the program's end), then let go: it stores its totals, but its news of
// the changed job never reaches the application, whose object goes soon
// after. The application goes away once per process: the test runs again,
// alone, in a process of its own.
TEST_F(SourceStatisticsTest, ACountEndingWhileTheApplicationGoesAwayNeverReachesIt)
{
    constexpr const char* kOwnProcess = "QUORVEL_TEST_APPLICATION_GOES_AWAY";
    if (!std::getenv(kOwnProcess)) {
        quorvel::test::RunThisTestInChild({"env", std::string(kOwnProcess) + "=1"},
                                          PathOf("own-process.txt").utf8_string(), "in a process of its own");
        return;
    }
    JobManager& jobs = *JobManager::Instance();
    ASSERT_TRUE(jobs.AddToJobsList(JobOn("Counted At The End", MakeMixedSource())));
    std::promise<void> walking;
    std::promise<void> goOn;
    const std::shared_future<void> released = goOn.get_future().share();
    std::future<void> counted = std::async(std::launch::async, [&] {
        UpdateAllJobStatistics(jobs, [&](const Job& job) {
            walking.set_value();
            released.wait_for(EventWaitLimit());
            return CountJobSource(job);
        });
    });
    EXPECT_EQ(walking.get_future().wait_for(EventWaitLimit()), std::future_status::ready);
    quorvel::test::DrainEventLoop();
    EXPECT_FALSE(wxTheApp->HasPendingEvents());

    wxTheApp->OnExit();
    goOn.set_value();
    ASSERT_EQ(counted.wait_for(EventWaitLimit()), std::future_status::ready);
    EXPECT_EQ(Listed(jobs, "Counted At The End").GetSourceFileCount(), kMixedCount);
    EXPECT_FALSE(wxTheApp->HasPendingEvents()) << "the count reached the application as it went away";
}
