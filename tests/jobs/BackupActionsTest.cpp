/*
 * Runs the pre- and post-backup action lists of jobs with recording SystemActions and
 * BackupLauncher objects and a fixed clock installed. Each test then checks what was called and
 * with which arguments, what the job's log window shows, and which shutdown requests the engine
 * queued. Suspend and commands reach SystemActions at once. Shutdown and logoff only queue
 * requests, which CarryOutShutdownRequest performs once no operation or worker is left. Job
 * actions find their target in JobManager's list, start it through the launcher with the chain of
 * titles that led there, and are posted to the GUI thread when raised on a worker.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <thread>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/ui/BackupLauncher.h"
#include "core/ui/Clock.h"
#include "engine/BackupEngine.h"
#include "jobs/BackupActions.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingSystemActions.h"
#include "ScheduleTestSupport.h"

using namespace quorvel::test;

namespace {

using Arguments = std::vector<wxString>;

// The clock starts a little before 10:00, so the full part of a job made by ListScheduled is the
// next one due; the job-action tests rely on this.
class BackupActionsTest : public EngineFixture {
protected:
    // The engine comes from Manager and outlives each test, so shutdown requests a test left
    // queued are drained here, before the base teardown, and cannot reach the next test.
    void TearDown() override
    {
        wxString left;
        while (engine.PopShutdownRequest(left)) {
        }
        EngineFixture::TearDown();
    }

    // A job whose operation shows its lines in a log window of its own.
    Job WithWindow(const wxString& title)
    {
        Job job = MakeJob(title);
        logger.OpenLogDialog(&job, title + ": Full Backup Creation", false);
        return job;
    }

    // A listed job with a full backup due every day at 10:00 and an
    // incremental one at 10:30.
    Job ListScheduled(const wxString& title, const std::vector<wxString>& postActions = {})
    {
        Schedule schedule;
        schedule.SetTitle("Main");
        schedule.SetEnabled(true);
        schedule.GetFull() = Daily({10, 0, 0});
        schedule.GetIncremental() = Daily({10, 30, 0});
        Job job = MakeJob(title);
        job.AddSchedule(schedule);
        job.GetPostBackupActions() = postActions;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void. Listing the job is what lets job actions find it by title.
        EXPECT_TRUE(JobManager::Instance()->AddToJobsList(job));
        return job;
    }

    // Pops until the queue is empty, so each call returns only what was queued since the previous
    // one, in queue order.
    std::vector<wxString> TakeShutdownRequests()
    {
        std::vector<wxString> taken;
        wxString request;
        while (engine.PopShutdownRequest(request))
            taken.push_back(request);
        return taken;
    }

    std::vector<wxString> CallNames() const
    {
        std::vector<wxString> names;
        for (const auto& call : system.Calls())
            names.push_back(call.what);
        return names;
    }

    // Copies the logger's list into a vector so that it compares directly with vector literals.
    std::vector<wxString> Lines(const Job& job) const
    {
        const std::list<wxString> lines = logger.GetLogLines(&job);
        return {lines.begin(), lines.end()};
    }

    RecordingSystemActions system;
    // Each Installed member comes right after the object it installs. The object is therefore
    // built first, and since members are destroyed in reverse order, it is uninstalled before it
    // is destroyed.
    Installed<SystemActions> systemInstalled{system};
    RecordingLauncher launcher;
    Installed<BackupLauncher> launcherInstalled{launcher};
    FixedClock clock{At(2020, 1, 8, 9, 58, 30)};
    Installed<Clock> clockInstalled{clock};
    // The engine and logger are the process-wide ones from Manager, not owned by the fixture.
    BackupEngine& engine = *Manager::Instance()->GetBackupEngine();
    Logger& logger = *Manager::Instance()->GetLogger();
};

}  // namespace

// Seven actions give three SystemActions calls: suspend, the command split into its words, and the
// second suspend. Shutdown and logoff are only queued, an unknown text and an empty one are passed
// over, and the result is the same before and after a backup.
TEST_F(BackupActionsTest, EachActionIsCarriedOutInListOrderAndShutDownAndLogOffAreQueued)
{
    const std::vector<wxString> actions{"action: suspend",           "action: shutdown", "action: logoff",
                                        "action: command:sync-disks now", "action: reboot",   "",
                                        "action: suspend"};
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "post-backup" : "pre-backup");
        // A recording installed inside the loop takes over from the fixture's for this pass, which
        // is why the fixture's own record must stay empty at the end.
        RecordingSystemActions recording;
        Installed<SystemActions> installed(recording);
        Job job = WithWindow("Docs");
        if (post) {
            job.GetPostBackupActions() = actions;
            RunPostBackupActions(job);
        } else {
            job.GetPreBackupActions() = actions;
            RunPreBackupActions(job);
        }
        const auto calls = recording.Calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].what, "Suspend");
        EXPECT_EQ(calls[1].what, "Run");
        EXPECT_EQ(calls[1].arguments, (Arguments{"sync-disks", "now"}));
        EXPECT_EQ(calls[2].what, "Suspend");
        // Carried out later by the main window, once nothing runs.
        EXPECT_EQ(TakeShutdownRequests(), (std::vector<wxString>{"shutdown -s", "logoff"}));
    }
    EXPECT_TRUE(system.Calls().empty());
}

TEST_F(BackupActionsTest, WithoutSystemActionsInstalledNothingHappens)
{
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: suspend", "action: command:sync"};
    RunPostBackupActions(job);
    ASSERT_EQ(CallNames(), (std::vector<wxString>{"Suspend", "Run"})) << "carried out while installed";

    // Once the implementation has gone, nothing reaches it any more, however
    // often it was reached before.
    systemInstalled.Uninstall();
    RunPostBackupActions(job);
    // Every static entry point returns false when no implementation is installed, which is how a
    // caller learns the action was not carried out.
    EXPECT_FALSE(SystemActions::SuspendWithCurrent());
    EXPECT_FALSE(SystemActions::RunCommandWithCurrent({"sync"}));
    EXPECT_FALSE(SystemActions::ShutDownWithCurrent());
    EXPECT_FALSE(SystemActions::LogOffWithCurrent());
    EXPECT_FALSE(SystemActions::OpenFileWithCurrent("/"));
    EXPECT_EQ(CallNames(), (std::vector<wxString>{"Suspend", "Run"}));
}

// Each name is one a shell would split, expand or act on. The command text is split first and
// placeholders are replaced afterwards, so whatever a folder name holds stays inside a single
// argument. Quoting '-qvfile' or "-qvfile" still lets it be replaced, because splitting removes
// the quotes before substitution. Source and destination get a trailing slash; the archive path is
// used as set.
TEST_F(BackupActionsTest, FolderNamesAndTitlesReachTheProgramAsOneArgumentEachWhateverTheyHold)
{
    const char* names[] = {
        "two words", "x; touch pwned", "$(touch pwned)", "`touch pwned`", "it's", "say \"hi\"", "back\\slash",
        "a && reboot", "a | tee b", "$HOME", "*", "~", "-qvsource", "tab\there", "new\nline",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        RecordingSystemActions recording;
        Installed<SystemActions> installed(recording);
        Job job = MakeJob("Docs");
        job.SetSource(wxString("/data/") + name);
        job.SetDestination(wxString("/backup/") + name);
        job.SetBackupFile(wxString("/backup/") + name + ".zip");
        job.GetPostBackupActions() = {"action: command:copy-tool --from=-qvsource -qvdestination '-qvfile' \"-qvfile\""};
        RunPostBackupActions(job);
        const auto calls = recording.Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].what, "Run");
        const wxString archive = wxString("/backup/") + name + ".zip";
        EXPECT_EQ(calls[0].arguments, (Arguments{"copy-tool", wxString("--from=/data/") + name + "/",
                                                 wxString("/backup/") + name + "/", archive, archive}));
    }
}

// The source path holds "-qvdestination" and the destination "-qvfile". Replacement is one pass
// over the command's own text, so these inserted values stay as they are, while each placeholder
// is replaced at every place it occurs.
TEST_F(BackupActionsTest, PlaceholdersAreReplacedEverywhereButInsertedValuesAreNotReplacedAgain)
{
    Job job = WithWindow("Docs");
    job.SetSource("/data/-qvdestination");
    job.SetDestination("/backup/-qvfile");
    job.SetBackupFile("/backup/new.zip");
    job.GetPreBackupActions() = {"action: command:cmp -qvsource -qvsource -qvdestination"};
    job.GetPostBackupActions() = {"action: command:cmp -qvsource -qvsource -qvdestination -qvfile"};
    RunPreBackupActions(job);
    RunPostBackupActions(job);
    const auto calls = system.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments,
              (Arguments{"cmp", "/data/-qvdestination/", "/data/-qvdestination/", "/backup/-qvfile/"}));
    EXPECT_EQ(calls[1].arguments, (Arguments{"cmp", "/data/-qvdestination/", "/data/-qvdestination/",
                                             "/backup/-qvfile/", "/backup/new.zip"}));
}

// Before the backup, only the command naming the archive is dropped: its refusal is logged in the
// job's window and the suspend after it still runs. The same list after the backup runs both,
// giving three calls in all, the second being the copy with the archive path.
TEST_F(BackupActionsTest, ACommandNamingTheNewArchiveIsRefusedBeforeTheBackupAndRunAfterIt)
{
    Job job = WithWindow("Docs");
    job.SetBackupFile("/backup/new.zip");
    job.GetPreBackupActions() = {"action: command:cp -qvfile /media/usb/", "action: suspend"};
    job.GetPostBackupActions() = job.GetPreBackupActions();
    RunPreBackupActions(job);
    EXPECT_EQ(CallNames(), std::vector<wxString>{"Suspend"});
    EXPECT_EQ(Lines(job), std::vector<wxString>{"The switch \"-qvfile\" is not valid for pre-backup actions."});

    RunPostBackupActions(job);
    const auto calls = system.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].arguments, (Arguments{"cp", "/backup/new.zip", "/media/usb/"}));
}

// A command that is one word naming an existing document or folder, after replacement, is opened.
// Everything else is run: an executable script, a word with arguments, a relative name and a path
// that does not exist.
TEST_F(BackupActionsTest, ACommandThatIsOneDocumentOrFolderIsOpenedAndAProgramIsRun)
{
    const wxString archive = PathOf("backup.zip");
    // The archive must exist for the lone "-qvfile" command to be opened rather than run.
    WriteBytes(archive, "PK");
    const wxString script = PathOf("after.sh");
    WriteBytes(script, "#!/bin/sh\n");
    ::chmod(script.fn_str(), 0700);
    Job job = WithWindow("Docs");
    job.SetBackupFile(archive);
    job.GetPostBackupActions() = {"action: command:-qvfile",     "action: command:-qvsource",
                                  "action: command:" + script,   "action: command:tool -qvfile",
                                  "action: command:notes.txt",   "action: command:" + PathOf("missing.txt")};
    RunPostBackupActions(job);
    const auto calls = system.Calls();
    ASSERT_EQ(calls.size(), 6u);
    const struct {
        const char* what;
        Arguments arguments;
    } expected[] = {
        {"Open", {archive}},
        {"Open", {job.GetSource()}},
        {"Run", {script}},
        {"Run", {"tool", archive}},
        {"Run", {"notes.txt"}},
        {"Run", {PathOf("missing.txt")}},
    };
    // The index is streamed so that a mismatch names the action in the list it came from.
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].what, expected[i].what) << i;
        EXPECT_EQ(calls[i].arguments, expected[i].arguments) << i;
    }
}

// An unclosed quote cannot be split, so that command is logged with its text and not run. The
// blank and empty commands split into nothing and are passed over without a log line, which is why
// exactly one line is expected.
TEST_F(BackupActionsTest, ACommandThatCannotBeSplitIsLoggedAndNotRun)
{
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: command:echo 'unclosed", "action: command:   ", "action: command:"};
    RunPostBackupActions(job);
    EXPECT_TRUE(system.Calls().empty());
    const auto lines = Lines(job);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].StartsWith("Command not run: ")) << lines[0];
    EXPECT_TRUE(lines[0].EndsWith("echo 'unclosed")) << lines[0];
}

// Of the named jobs only Nightly has a schedule, so Missing, the unscheduled job and the empty
// title start nothing and log nothing. Nightly starts with its part due next, the full one before
// 10:00, and its chain holds Docs. At 10:10 the 10:30 incremental is the next one due.
TEST_F(BackupActionsTest, AJobActionStartsTheBackupDueNextForTheListedJob)
{
    ListScheduled("Nightly");
    Job unscheduled = MakeJob("Unscheduled");
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(unscheduled));
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: job:Missing", "action: job:Unscheduled", "action: job:Nightly",
                                  "action: job:"};
    RunPostBackupActions(job);
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].job.GetTitle(), "Nightly");
    EXPECT_EQ(launcher.starts[0].type, BackupTypeFull);
    EXPECT_EQ(launcher.starts[0].job.GetActionChain(), std::vector<wxString>{"Docs"});
    EXPECT_TRUE(Lines(job).empty());

    clock.Set(At(2020, 1, 8, 10, 10, 0));
    RunPreBackupActions(job);
    EXPECT_EQ(launcher.starts.size(), 1u) << "only post-backup actions were listed";
    job.GetPreBackupActions() = {"action: job:Nightly"};
    RunPreBackupActions(job);
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].type, BackupTypeIncremental);
}

// Docs names itself and Nightly, Nightly names Docs and Weekly, and Weekly names Nightly. A job
// action is skipped and logged when its target is the running job or already in that job's chain.
// Each started job carries the chain of titles that led to it, which is what stops the loop.
TEST_F(BackupActionsTest, JobsThatStartThemselvesOrEachOtherAreStartedOnceAndTheRepeatIsLogged)
{
    const wxString skipped = "Job action skipped: starting \"%s\" from here would repeat without end.";
    // Docs names itself; Docs and Nightly name each other.
    Job docs = ListScheduled("Docs", {"action: job:Docs", "action: job:Nightly"});
    Job nightly = ListScheduled("Nightly", {"action: job:Docs", "action: job:Weekly"});
    ListScheduled("Weekly", {"action: job:Nightly"});
    // docs is replaced by a fresh job with a window, which has no chain, so its actions are set
    // again here.
    docs = WithWindow("Docs");
    docs.GetPostBackupActions() = {"action: job:Docs", "action: job:Nightly"};
    logger.OpenLogDialog(&nightly, "Nightly: Full Backup Creation", false);
    Job weekly = JobManager::Instance()->FindJobByTitle("Weekly");
    logger.OpenLogDialog(&weekly, "Weekly: Full Backup Creation", false);

    RunPostBackupActions(docs);
    EXPECT_EQ(Lines(docs), std::vector<wxString>{wxString::Format(skipped, "Docs")});
    ASSERT_EQ(launcher.starts.size(), 1u);
    EXPECT_EQ(launcher.starts[0].job.GetTitle(), "Nightly");

    // Nightly's backup ends: its action back to Docs is skipped, Weekly starts.
    Job nightlyRun = launcher.starts[0].job;
    RunPostBackupActions(nightlyRun);
    EXPECT_EQ(Lines(nightly), std::vector<wxString>{wxString::Format(skipped, "Docs")});
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].job.GetTitle(), "Weekly");
    EXPECT_EQ(launcher.starts[1].job.GetActionChain(), (std::vector<wxString>{"Docs", "Nightly"}));

    Job weeklyRun = launcher.starts[1].job;
    RunPostBackupActions(weeklyRun);
    EXPECT_EQ(Lines(weekly), std::vector<wxString>{wxString::Format(skipped, "Nightly")});
    EXPECT_EQ(launcher.starts.size(), 2u);

    // A backup started otherwise (a timer, the user) starts Docs again.
    RunPostBackupActions(nightly);
    // The listed Nightly has an empty chain, so both its actions start, Docs and then Weekly,
    // which brings the count to four.
    ASSERT_EQ(launcher.starts.size(), 4u);
    EXPECT_EQ(launcher.starts[2].job.GetTitle(), "Docs");
    EXPECT_EQ(launcher.starts[3].job.GetTitle(), "Weekly");
}

// The worker is joined before the check, so an empty launcher shows that the start was posted
// rather than done. Running the event loop then delivers it on this thread with the chain intact.
TEST_F(BackupActionsTest, AJobActionOnAWorkerThreadStartsTheJobOnTheGuiThread)
{
    ListScheduled("Nightly");
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: job:Nightly"};
    std::thread worker([&] { RunPostBackupActions(job); });
    worker.join();
    EXPECT_TRUE(launcher.starts.empty()) << "not started on the worker";
    ASSERT_TRUE(RunEventLoopUntil([&] { return launcher.starts.size() == 1; }));
    EXPECT_EQ(launcher.starts[0].job.GetTitle(), "Nightly");
    EXPECT_EQ(launcher.starts[0].job.GetActionChain(), std::vector<wxString>{"Docs"});
}

// At 9:40:05, a rush that is not asked to move leaves the schedule alone. A rush that is asked to
// move sets the due full part's start to the clock's time and leaves the incremental part. Both
// rushes start a full backup; a default Job, not in the list, starts nothing.
TEST_F(BackupActionsTest, ARushMovesTheDuePartOnlyWhenAskedTo)
{
    const Job nightly = ListScheduled("Nightly");
    JobManager& jobs = *JobManager::Instance();
    clock.Set(At(2020, 1, 8, 9, 40, 5));
    jobs.RushJob(jobs.FindJobByTitle("Nightly"), false);
    EXPECT_EQ(jobs.FindJobByTitle("Nightly").GetFullSchedulePart()->startTime, (TimeOfDay{10, 0, 0}));
    jobs.RushJob(jobs.FindJobByTitle("Nightly"), true);
    EXPECT_EQ(jobs.FindJobByTitle("Nightly").GetFullSchedulePart()->startTime, (TimeOfDay{9, 40, 5}));
    EXPECT_EQ(jobs.FindJobByTitle("Nightly").GetIncrementalSchedulePart()->startTime, (TimeOfDay{10, 30, 0}));
    ASSERT_EQ(launcher.starts.size(), 2u);
    EXPECT_EQ(launcher.starts[1].type, BackupTypeFull);
    jobs.RushJob(Job(), true);
    EXPECT_EQ(launcher.starts.size(), 2u);
}

// Before the backup, each listed job its post-backup actions name is prepared. Nightly, which had
// no window, gets one with an empty title; Weekly keeps its window, title and lines; Missing gets
// nothing; and no job is launched yet.
TEST_F(BackupActionsTest, BeforeABackupJobsStartedAfterItGetAHiddenWindowAndExistingWindowsAreLeftAlone)
{
    ListScheduled("Nightly");
    Job weekly = ListScheduled("Weekly");
    logger.OpenLogDialog(&weekly, "Weekly: Full Backup Creation", false);
    logger.Log("Full backup starting.", &weekly);
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: job:Nightly", "action: job:Weekly", "action: job:Missing"};
    // factory records every log window made, so the size difference counts the new windows.
    const size_t windowsBefore = factory.made.size();

    RunPreBackupActions(job);
    ASSERT_EQ(factory.made.size(), windowsBefore + 1);
    EXPECT_EQ(factory.made.back()->Title(), "");
    Job nightly = JobManager::Instance()->FindJobByTitle("Nightly");
    EXPECT_TRUE(logger.HasLogDialog(&nightly));
    EXPECT_EQ(LogWindowOf(weekly)->Title(), "Weekly: Full Backup Creation");
    EXPECT_EQ(Lines(weekly), std::vector<wxString>{"Full backup starting."});
    EXPECT_TRUE(launcher.starts.empty());
}

// Each CarryOutShutdownRequest performs at most one queued request. It returns false and leaves
// the queue as it is while an operation is listed or a worker is alive. Once both are gone, the
// two requests run in queue order, and a third call finds nothing.
TEST_F(BackupActionsTest, ShutDownAndLogOffWaitUntilNoOperationIsListedAndNoWorkerIsAlive)
{
    Job job = WithWindow("Docs");
    job.GetPostBackupActions() = {"action: shutdown", "action: logoff"};
    RunPostBackupActions(job);

    BackupOperation record("Full Backup", job, true);
    engine.AddOperation(record);
    EXPECT_FALSE(CarryOutShutdownRequest(engine));
    engine.RemoveOperation(record);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The worker blocks on the shared future until the promise is set below; EventWaitLimit bounds
    // the wait so that a failing test cannot hang.
    engine.StartWorkerThread("worker", job, [released](BackupEngine*) { released.wait_for(EventWaitLimit()); });
    EXPECT_FALSE(CarryOutShutdownRequest(engine)) << "a worker still writes";
    EXPECT_TRUE(system.Calls().empty());
    release.set_value();
    // The thread ends only after the release, so the loop runs until the engine reports no live
    // worker.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !engine.IsAnyWorkerAlive(); }));

    EXPECT_TRUE(CarryOutShutdownRequest(engine));
    EXPECT_EQ(CallNames(), std::vector<wxString>{"ShutDown"});
    EXPECT_TRUE(CarryOutShutdownRequest(engine));
    EXPECT_EQ(CallNames(), (std::vector<wxString>{"ShutDown", "LogOff"}));
    EXPECT_FALSE(CarryOutShutdownRequest(engine));
    EXPECT_EQ(system.Calls().size(), 2u);
}

// A real full backup whose pre-backup action is shutdown. The action only queues a request, so the
// backup still completes, its log starts with the pre-backup line, exactly one request is queued
// and SystemActions gets no call.
TEST_F(BackupActionsTest, ABackupWhosePreBackupActionShutsDownStillRunsAndQueuesOneRequest)
{
    Job job = MakeJob("Docs");
    WriteBytes(job.GetSource() + "a.txt", "some text");
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(job));
    job.GetPreBackupActions() = {"action: shutdown"};
    engine.CreateFullBackup(job);
    // An archive is actually written here, hence the longer limit; both the operation count and
    // the live workers must reach zero.
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return engine.GetActiveOperationCount() == 0 && !engine.IsAnyWorkerAlive(); },
        std::chrono::seconds(60)));
    const auto lines = LogWindowOf(job)->GetLogLines();
    EXPECT_EQ(lines.front(), "Performing pre-backup actions.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Full backup completed successfully."), lines.end());
    EXPECT_EQ(TakeShutdownRequests(), std::vector<wxString>{"shutdown -s"});
    EXPECT_TRUE(system.Calls().empty());
}
