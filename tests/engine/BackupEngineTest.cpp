/*
 * Exercises BackupEngine's bookkeeping of backup and restore operation records: how records are
 * listed, found, attached to threads, cancelled and finished. Each test drives the engine
 * directly, either starting workers through StartWorkerThread or swapping in a thread starter that
 * throws. It then pumps the event loop until a condition holds and checks the fixture's captured
 * notifications and the job's log window lines. The Manager instance's job list is shared state:
 * tests add a job to it before they expect its status to change to failed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "core/Logger.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "jobs/JobManager.h"
#include "support/Durations.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/RecordingSystemActions.h"

namespace {

using namespace std::chrono_literals;

// The base fixture supplies MakeJob, Notifications, LogWindowOf and the event loop helpers, and
// each test gets its own fixture object.
class BackupEngineTest : public quorvel::test::EngineFixture {
protected:
    // Each test gets a new engine with no records, queues or workers, because gtest builds the
    // fixture again for every test.
    BackupEngine engine;

    // Builds probe jobs that differ only in source folder, so the running-operation check below
    // turns on the folder alone.
    Job WithSource(const wxString& title, const wxString& source)
    {
        Job job = MakeJob(title);
        job.SetSource(source);
        return job;
    }
};

}  // namespace

TEST_F(BackupEngineTest, OperationListKeepsRecordsByIdentity)
{
    // Both records are built from identical arguments, yet the engine still counts them as two, so
    // identity comes from each record's own id rather than its contents.
    Job docs = MakeJob("Docs");
    BackupOperation first("Full Backup", docs, true);
    BackupOperation second("Full Backup", docs, true);

    engine.AddOperation(first);
    engine.AddOperation(first);
    EXPECT_EQ(engine.GetActiveOperationCount(), 1u);
    engine.AddOperation(second);
    EXPECT_EQ(engine.GetActiveOperationCount(), 2u);

    // Drops only one record of the job, the later one here, so `first` is still found and `second`
    // is not.
    engine.RemoveJobOperation(docs);
    EXPECT_EQ(engine.FindOperation(first.GetId()).GetId(), first.GetId());
    // Looking up an id that is not listed yields a record whose job title is empty.
    EXPECT_EQ(engine.FindOperation(second.GetId()).GetJob().GetTitle(), "");
    // Removing an absent record is harmless, so the second call leaves the count at zero.
    engine.RemoveOperation(first);
    engine.RemoveOperation(first);
    EXPECT_EQ(engine.GetActiveOperationCount(), 0u);
}

TEST_F(BackupEngineTest, RunningOperationsAreFoundByTheirExactSourceFolder)
{
    const Job running = WithSource("Running", "/data/Data");
    BackupOperation operation("Full Backup", running, true);
    engine.AddOperation(operation);

    // A trailing slash is ignored, letter case matters, and a subfolder of the running source does
    // not count as the same folder.
    const struct {
        const char* source;
        bool expected;
    } cases[] = {
        {"/data/Data/", true}, {"/data/Data", true}, {"/data/data/", false}, {"/data/Data/sub/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine.IsOperationRunning(WithSource("Probe", c.source)), c.expected) << c.source;
}

TEST_F(BackupEngineTest, AttachingAThreadToACancelledRecordInterruptsIt)
{
    Job docs = MakeJob("Docs");
    BackupOperation operation("Full Backup", docs, true);
    // The cancel is requested before any thread exists, so it must take effect when a thread is
    // attached later.
    operation.RequestCancel();
    engine.AddOperation(operation);

    std::atomic<bool> interrupted{false};
    // sleep_for is an interruption point, so the loop ends only by interruption; a hang here means
    // the engine never interrupted it.
    boost::thread worker([&] {
        try {
            while (true)
                boost::this_thread::sleep_for(boost::chrono::milliseconds(5));
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // Attaching a thread to a record already marked cancelled interrupts that thread straight
    // away.
    engine.SetOperationThread(operation, &worker);
    worker.join();
    EXPECT_TRUE(interrupted);

    // A record no longer listed is left alone, and its thread goes to no
    // other record, not even a cancelled one of the same job. An interrupt
    // stays pending until the thread's next interruption point, so the
    // worker below sees it whenever it came.
    engine.RemoveOperation(operation);
    BackupOperation other("Full Backup", docs, true);
    other.RequestCancel();
    engine.AddOperation(other);

    std::atomic<bool> attached{false};
    std::atomic<bool> interruptedLater{false};
    // The spin makes the interruption point run only after SetOperationThread returned, so any
    // interrupt it raised would already be pending.
    boost::thread waiting([&] {
        while (!attached)
            std::this_thread::yield();
        try {
            boost::this_thread::interruption_point();
        } catch (const boost::thread_interrupted&) {
            interruptedLater = true;
        }
    });
    engine.SetOperationThread(operation, &waiting);
    attached = true;
    waiting.join();
    EXPECT_FALSE(interruptedLater);
    // The cancelled record of the same job was not given the orphaned thread.
    EXPECT_EQ(engine.FindOperation(other.GetId()).GetThread(), nullptr);
    EXPECT_NE(engine.FindOperation(operation.GetId()).GetId(), operation.GetId()) << "not listed again";
    EXPECT_EQ(engine.GetActiveOperationCount(), 1u);
}

TEST_F(BackupEngineTest, CancelFromTheLogWindowEndsTheRecordAndStopsItsWorker)
{
    Job docs = MakeJob("Docs");
    Manager::Instance()->GetJobManager()->AddToJobsList(docs);
    BackupOperation operation("Full Backup", docs, true);
    engine.AddOperation(operation);

    std::atomic<int> filesHandled{0};
    std::atomic<bool> stopped{false};
    // Rethrowing lets the interruption reach the code StartWorkerThread wraps around the work,
    // rather than the worker returning normally.
    auto worker = [&](BackupEngine*) {
        try {
            for (;;) {
                boost::this_thread::interruption_point();
                ++filesHandled;
                boost::this_thread::sleep_for(boost::chrono::milliseconds(1));
            }
        } catch (const boost::thread_interrupted&) {
            stopped = true;
            throw;
        }
    };
    boost::thread* thread = engine.StartWorkerThread(operation.GetId(), docs, worker);
    engine.SetOperationThread(operation, thread);
    // Waiting until at least one step has run makes sure the cancel below hits a live worker, not
    // one that has yet to start.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return filesHandled > 0; }));

    // The record is located through its log window, then unlisted, and its thread is interrupted.
    engine.CancelOperation(operation.GetLogWindow());
    EXPECT_EQ(engine.GetActiveOperationCount(), 0u);
    EXPECT_FALSE(engine.IsOperationRunning(docs));
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return stopped.load() && Notifications().size() == 2; }));
    // The duration is masked so the comparison does not depend on how long the worker ran.
    EXPECT_EQ(quorvel::test::WithTimeTakenMasked(Notifications()[0]),
              "Job: \"Docs\" Full Backup Creation Canceled. Time taken: hh:mm:ss.");
    EXPECT_EQ(Notifications()[1], "Docs: Full Backup Creation canceled..");

    // A second cancel of the same window finds nothing.
    engine.CancelOperation(operation.GetLogWindow());
    quorvel::test::DrainEventLoop();
    EXPECT_EQ(Notifications().size(), 2u);
}

TEST_F(BackupEngineTest, TwoOperationsOfOneJobEachEndTheirOwnRecord)
{
    Job docs = MakeJob("Docs");
    BackupOperation backup("Full Backup", docs, true);
    // The last argument separates a backup from a restore. Both records share one job, so
    // finishing must go by id, not by job.
    BackupOperation restore("Full Backup", docs, false);
    engine.AddOperation(backup);
    engine.AddOperation(restore);

    engine.FinishOperation(backup.GetId(), docs);
    EXPECT_EQ(engine.FindOperation(backup.GetId()).GetJob().GetTitle(), "");
    EXPECT_EQ(engine.FindOperation(restore.GetId()).GetId(), restore.GetId());
    quorvel::test::DrainEventLoop();
    // Only the backup finished, so exactly one completion notice is expected.
    ASSERT_EQ(Notifications().size(), 1u);
    EXPECT_TRUE(Notifications()[0].Contains("Full Backup Creation Completed Successfully"));
    // The post-backup line reaches the window, after the lines of the log file.
    EXPECT_EQ(LogWindowOf(docs)->GetLogLines().back(), "Performing post-backup actions.");
}

TEST_F(BackupEngineTest, AWorkerThatFailsMarksItsJobFailed)
{
    Job docs = MakeJob("Docs");
    Manager::Instance()->GetJobManager()->AddToJobsList(docs);
    BackupOperation operation("Full Backup", docs, true);
    engine.AddOperation(operation);

    auto failing = [](BackupEngine*) { throw std::runtime_error("disk on fire"); };
    boost::thread* thread = engine.StartWorkerThread(operation.GetId(), docs, failing);
    // Joining is enough before checking, because the record is removed and the job marked failed
    // on the worker thread before it exits.
    thread->join();

    EXPECT_EQ(engine.GetActiveOperationCount(), 0u);
    EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(docs).GetStatus(), JobStatusFailed);
    quorvel::test::DrainEventLoop();
    // Ended "Failed" as any failure ends, with its reason.
    ASSERT_EQ(Notifications().size(), 1u);
    // The reason is the exception's message after the prefix "The operation failed: ".
    EXPECT_EQ(quorvel::test::WithTimeTakenMasked(Notifications()[0]),
              "Job: \"Docs\" Full Backup Creation Failed. Time taken: hh:mm:ss. Reason: The operation failed: disk on "
              "fire");
}

TEST_F(BackupEngineTest, AWorkerThreadThatCannotBeCreatedEndsItsOperationFailed)
{
    // Every attempt to create a thread now fails the way Boost reports resource exhaustion.
    engine.SetThreadStarter([](std::function<void()>) -> std::unique_ptr<boost::thread> {
        throw boost::thread_resource_error(EAGAIN, "no thread to give");
    });
    // Both entry points are checked, since each one starts its own worker.
    const struct {
        const char* title;
        std::function<void(BackupEngine&, Job&)> start;
        const char* caption;
    } cases[] = {
        {"Backup", [](BackupEngine& e, Job& job) { e.CreateFullBackup(job); }, "Full Backup Creation"},
        {"Restore", [](BackupEngine& e, Job& job) { e.RestoreFullBackupFile(job, "/nowhere.zip"); },
         "Full Backup Restore"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Job job = MakeJob(c.title);
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        // The failure to start is handled inside the engine and does not reach the caller.
        EXPECT_NO_THROW(c.start(engine, job));
        // The record added for the start must be taken back out, or the job would seem to run
        // forever.
        EXPECT_EQ(engine.GetActiveOperationCount(), 0u) << "the job no longer counts as running";
        EXPECT_FALSE(engine.IsOperationRunning(job));
        EXPECT_EQ(Manager::Instance()->GetJobManager()->FindJob(job).GetStatus(), JobStatusFailed);
        quorvel::test::DrainEventLoop();
        ASSERT_FALSE(Notifications().empty());
        EXPECT_TRUE(Notifications().back().StartsWith(
            wxString::Format("Job: \"%s\" %s Failed.", c.title, c.caption)))
            << Notifications().back();
        EXPECT_TRUE(LogWindowOf(job)->GetLogLines().back().StartsWith(
            "The operation failed: a worker thread could not be started"))
            << LogWindowOf(job)->GetLogLines().back();
    }
}

TEST_F(BackupEngineTest, RequestQueuesHandOutTheirEntriesOldestFirstOnce)
{
    engine.PushViewSnapshotRequest("/a");
    engine.PushViewSnapshotRequest("/b");
    engine.PushCreateJobRequest("/folder");
    engine.PushShutdownRequest("shutdown -s");

    wxString taken;
    // Each queue is first in, first out, and a pop removes the entry, so a third pop of the view
    // queue finds nothing.
    ASSERT_TRUE(engine.PopViewSnapshotRequest(taken));
    EXPECT_EQ(taken, "/a");
    ASSERT_TRUE(engine.PopViewSnapshotRequest(taken));
    EXPECT_EQ(taken, "/b");
    EXPECT_FALSE(engine.PopViewSnapshotRequest(taken));
    ASSERT_TRUE(engine.PopCreateJobRequest(taken));
    EXPECT_EQ(taken, "/folder");
    ASSERT_TRUE(engine.PopShutdownRequest(taken));
    EXPECT_EQ(taken, "shutdown -s");
    EXPECT_FALSE(engine.PopShutdownRequest(taken));
    // Nothing was pushed to the shadow copy queue, so it reports empty, and the other queues do
    // not leak into it.
    EXPECT_FALSE(engine.PopShadowCopyToDelete(taken));
}

TEST_F(BackupEngineTest, AWorkerThatFinishesAfterItsOperationWasCancelledRunsNoPostBackupAction)
{
    quorvel::test::RecordingSystemActions system;
    // Replaces the real system actions with a recorder for the scope of this test.
    Installed<SystemActions> installed(system);
    Job docs = MakeJob("Docs");
    // Two actions are set, so a completed run must record two calls.
    docs.GetPostBackupActions() = {"action: suspend", "action: command:notify-done"};

    BackupOperation cancelled("Full Backup", docs, true);
    engine.AddOperation(cancelled);
    engine.CancelOperation(cancelled.GetLogWindow());
    // The worker passed its last interruption point before the cancel.
    engine.FinishOperation(cancelled.GetId(), docs);
    // The cancelled record skips every post-backup action, even though its worker ended normally.
    EXPECT_TRUE(system.Calls().empty());
    const std::list<wxString> lines = LogWindowOf(docs)->GetLogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Performing post-backup actions."), 0);

    BackupOperation completed("Full Backup", docs, true);
    engine.AddOperation(completed);
    engine.FinishOperation(completed.GetId(), docs);
    // Both actions ran, in list order, with the suspend first.
    ASSERT_EQ(system.Calls().size(), 2u);
    EXPECT_EQ(system.Calls()[0].what, "Suspend");
    EXPECT_EQ(LogWindowOf(docs)->GetLogLines().back(), "Performing post-backup actions.");
}

TEST_F(BackupEngineTest, WorkersCountAsAliveUntilTheirWorkReturnsAndEndedThreadsAreLetGo)
{
    Job docs = MakeJob("Docs");
    // Each worker blocks on its future, so the test decides when its work returns.
    const auto startHeldWorker = [&](std::shared_future<void> released) {
        return engine.StartWorkerThread("id", docs, [released](BackupEngine*) { released.wait(); });
    };
    std::promise<void> releaseFirst;
    ASSERT_TRUE(startHeldWorker(releaseFirst.get_future().share()));
    EXPECT_TRUE(engine.IsAnyWorkerAlive());
    releaseFirst.set_value();
    // The alive state clears only after the work returns, and reaching that may need event loop
    // turns, hence the polling.
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !engine.IsAnyWorkerAlive(); }));

    std::promise<void> releaseSecond;
    ASSERT_TRUE(startHeldWorker(releaseSecond.get_future().share()));
    EXPECT_TRUE(engine.IsAnyWorkerAlive());
    // Only the live worker's thread is still held; the first thread object was let go after it
    // ended.
    EXPECT_EQ(engine.GetKeptThreadCount(), 1u) << "the ended thread is let go";
    releaseSecond.set_value();
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !engine.IsAnyWorkerAlive(); }));

    // A worker that throws is counted out too, and so is one that never started.
    engine.StartWorkerThread("id", docs, [](BackupEngine*) { throw std::runtime_error("disk on fire"); });
    ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return !engine.IsAnyWorkerAlive(); }));
    engine.SetThreadStarter([](std::function<void()>) -> std::unique_ptr<boost::thread> {
        throw boost::thread_resource_error(EAGAIN, "no thread to give");
    });
    // When the starter throws, StartWorkerThread returns null and counts no worker as alive.
    EXPECT_EQ(engine.StartWorkerThread("id", docs, [](BackupEngine*) {}), nullptr);
    EXPECT_FALSE(engine.IsAnyWorkerAlive());
}
