// Backups that read their files from a shadow copy: the helper's answers,
// the queue that runs one helper at a time, cancels while a backup waits,
// and the deletion queue that every shadow copy made ends up in.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/regex.h>

#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/BackupOperation.h"
#include "engine/ShadowCopyHelper.h"
#include "engine/ShadowCopyProcesses.h"
#include "jobs/JobManager.h"
#include "platform/OpenFileLimit.h"
#include "ChangesFixture.h"
#include "support/StartingOpenFileLimit.h"
#include "support/RecordingSystemActions.h"

namespace {

using quorvel::test::ShellQuoted;

using namespace quorvel::test::changes;
using quorvel::test::DrainEventLoop;
using quorvel::test::RunEventLoopUntil;

const char* const kCreationFailed = "Failed to create shadow copy. Canceling backup...";
const char* const kHelperEnded = "Shadow copy creation canceled: the helper was ended.";

class ShadowCopyTest : public ChangesFixture {
protected:
    void SetUp() override
    {
        ChangesFixture::SetUp();
        systemInstalled = Installed<SystemActions>(system);
    }

    void TearDown() override
    {
        SetShadowCopyHelperProgram(wxString());
        systemInstalled.Uninstall();
        ChangesFixture::TearDown();
    }

    size_t PostBackupActionsRun() const { return system.Calls().size(); }

    quorvel::test::RecordingSystemActions system;
    Installed<SystemActions> systemInstalled;

    // Writes a shell script and makes it the helper. The folder's name holds
    // a blank: the helper is started by its path, never through a shell.
    wxString UseHelper(const std::string& body, const wxString& name = "helper dir/QvVss")
    {
        const wxString path = WriteFile(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.fn_str(), 0700);
        SetShadowCopyHelperProgram(path);
        return path;
    }

    // A listed job that reads from a shadow copy, with two files. With
    // `postBackupAction` it asks the system to suspend after a backup, so
    // that the test sees whether its post-backup actions ran.
    Job ShadowCopyJob(const wxString& title, bool postBackupAction = false)
    {
        Job job = MakeJob(title);
        job.SetUseVss(true);
        if (postBackupAction)
            job.GetPostBackupActions() = {"action: suspend"};
        WriteBytes(job.GetSource() + "a.txt", "alpha of " + title.utf8_string());
        WriteBytes(job.GetSource() + "sub/b.txt", "beta");
        Manager::Instance()->GetJobManager()->AddToJobsList(job);
        return job;
    }

    // Runs the loop until no helper runs or waits and every operation and
    // worker has ended.
    bool WaitUntilAllEnded()
    {
        const auto ended = [&] {
            ShadowCopyRequest front;
            return !engine->PeekPendingShadowCopy(front) && engine->GetActiveOperationCount() == 0 &&
                   !engine->IsAnyWorkerAlive();
        };
        return RunEventLoopUntil(ended) && (DrainEventLoop(), true);
    }

    std::vector<wxString> TakeShadowCopiesToDelete()
    {
        std::vector<wxString> paths;
        wxString path;
        while (engine->PopShadowCopyToDelete(path))
            paths.push_back(path);
        return paths;
    }

    std::vector<wxString> LogOf(const Job& job) const
    {
        const auto lines = LogWindowOf(job)->GetLogLines();
        return {lines.begin(), lines.end()};
    }

};

}  // namespace

TEST(ShadowCopyRootTest, TheSourceIsCarriedOverOntoTheShadowCopyWithOneSeparator)
{
    const struct {
        const char* shadowCopy;
        const char* source;
        const char* root;
    } cases[] = {
        // The volume "/" stands for its own shadow copy: the root is the source.
        {"/", "/home/u/x/", "/home/u/x/"},
        {"/", "/home/u/x", "/home/u/x/"},
        {"/snap", "/home/u/x/", "/snap/home/u/x/"},
        {"/snap/", "/home/u/x/", "/snap/home/u/x/"},
        {"/snap", "/", "/snap/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowCopyRoot(c.shadowCopy, c.source), c.root) << c.shadowCopy << " + " << c.source;
}

TEST(ShadowCopyHelperTest, CommandLinesNameTheHelperByItsPathAndKeepTheirArgumentWhole)
{
    SetShadowCopyHelperProgram("/opt/my tools/QvVss");
    EXPECT_EQ(BackupEngine::BuildShadowCopyCreateCommand(FirstPathComponent("/home/u/x/")), "/opt/my tools/QvVss -c /");
    EXPECT_EQ(BackupEngine::BuildShadowCopyDeleteCommand("/snap shot"), "/opt/my tools/QvVss -d /snap shot");

    const struct {
        const char* command;
        std::vector<wxString> arguments;
    } cases[] = {
        {"/opt/my tools/QvVss -c /", {"/opt/my tools/QvVss", "-c", "/"}},
        {"/opt/my tools/QvVss -d /snap shot; rm -rf x", {"/opt/my tools/QvVss", "-d", "/snap shot; rm -rf x"}},
        // Another program, or the helper with another option, never starts.
        {"/bin/sh -c /", {}},
        {"/opt/my tools/QvVss -x /", {}},
        {"/opt/my tools/QvVss", {}},
        {"QvVss -c /", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShadowCopyHelperArguments(c.command), c.arguments) << c.command;
    SetShadowCopyHelperProgram(wxString());
}

TEST_F(ShadowCopyTest, BackupsOfEveryKindReadTheSourceThroughTheHelperAndRestoreExactly)
{
    SetShadowCopyHelperProgram(QUORVEL_SHADOW_COPY_HELPER);
    const Job job = ShadowCopyJob("Docs", true);

    const Tree first = TreeOf(job.GetSource());
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());
    const std::vector<wxString> log = LogOf(job);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Performing pre-backup actions.");
    EXPECT_EQ(log[1], "Creating shadow copy.");
    EXPECT_EQ(log[2], "Full backup starting.");
    // On a shadow copy the count leaves out the manifest, which is made
    // apart from the source.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Search complete. Found 2 files."), 1);

    WriteBytes(job.GetSource() + "a.txt", "alpha, changed");
    WriteBytes(job.GetSource() + "c.txt", "gamma");
    const Tree second = TreeOf(job.GetSource());
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());

    wxRemoveFile(job.GetSource() + "sub/b.txt");
    const Tree third = TreeOf(job.GetSource());
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());

    // The helper reports the volume itself: each backup's shadow copy "/"
    // waits for the main window to delete it, and every backup completed.
    EXPECT_EQ(TakeShadowCopiesToDelete(), (std::vector<wxString>{"/", "/", "/"}));
    EXPECT_EQ(PostBackupActionsRun(), 3u);

    ExpectSameTree(Restored(Restore(job, BackupTypeFull, full)), first);
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, differential)), second);
    ExpectSameTree(Restored(Restore(job, BackupTypeIncremental, incremental)), third);
}

TEST_F(ShadowCopyTest, TheBackupReadsTheFolderThatHoldsTheSourceOnTheShadowCopy)
{
    Job job = ShadowCopyJob("Docs");
    // A shadow copy as another platform's helper makes it: the volume's
    // tree below a folder of its own, here with other contents.
    const wxString shadowCopy = PathOf("shadow-copy");
    WriteBytes(ShadowCopyRoot(shadowCopy, job.GetSource()) + "a.txt", "as the shadow copy holds it");
    UseHelper("echo \"CREATED 7 " + shadowCopy.utf8_string() + "\"");

    const wxString archive = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(archive.empty());
    ExpectSameTree(Restored(Restore(job, BackupTypeFull, archive)), Tree{{"a.txt", "as the shadow copy holds it"}});
    EXPECT_EQ(TakeShadowCopiesToDelete(), std::vector<wxString>{shadowCopy});
}

// Differential and incremental backups compare the shadow copy, not the
// live source, with their reference: the live source here holds other
// contents throughout.
TEST_F(ShadowCopyTest, ChangesBackupsReadTheShadowCopyAndNotTheLiveSource)
{
    Job job = ShadowCopyJob("Docs");
    const wxString shadowCopy = PathOf("shadow-copy");
    const wxString copyRoot = ShadowCopyRoot(shadowCopy, job.GetSource());
    WriteBytes(copyRoot + "a.txt", "alpha as copied");
    WriteBytes(copyRoot + "sub/b.txt", "beta as copied");
    UseHelper("echo \"CREATED 7 " + shadowCopy.utf8_string() + "\"");

    const Tree first = TreeOf(copyRoot);
    const wxString full = BackUp(job, BackupTypeFull);
    ASSERT_FALSE(full.empty());

    WriteBytes(copyRoot + "a.txt", "alpha changed in the copy");
    WriteBytes(copyRoot + "c.txt", "gamma, only in the copy");
    const Tree second = TreeOf(copyRoot);
    const wxString differential = BackUp(job, BackupTypeDifferential);
    ASSERT_FALSE(differential.empty());

    wxRemoveFile(copyRoot + "sub/b.txt");
    WriteBytes(copyRoot + "d.txt", "delta");
    const Tree third = TreeOf(copyRoot);
    const wxString incremental = BackUp(job, BackupTypeIncremental);
    ASSERT_FALSE(incremental.empty());

    ExpectSameTree(Restored(Restore(job, BackupTypeFull, full)), first);
    ExpectSameTree(Restored(Restore(job, BackupTypeDifferential, differential)), second);
    const wxString restored = Restore(job, BackupTypeIncremental, incremental);
    ExpectSameTree(Restored(restored), third);
    const std::string manifest = ReadBytes(restored + ".quorvelinfo");
    EXPECT_NE(manifest.find("Source=\"" + job.GetSource().utf8_string() + "\""), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find(shadowCopy.utf8_string()), std::string::npos) << manifest;
}

// The reason of a backup whose shadow copy could not be made, after the
// helper's own line.
wxString NotRunReason(const wxString& helperLine)
{
    return "The backup did not run because the shadow copy could not be made. " + helperLine;
}

// A helper that makes no shadow copy the backup can read (it says why on
// its error channel, names none or one that is not there, says nothing or
// crashes) fails the backup: the log names how the helper ended and what it
// printed, the row shows Failed, and the notification says that the backup
// did not run for want of its shadow copy.
TEST_F(ShadowCopyTest, AHelperThatGivesNoUsableShadowCopyFailsItsBackupSayingWhyAndNothingIsWritten)
{
    const wxString ended = "The shadow-copy helper ended with exit status ";
    const wxString noCopy = " without naming a shadow copy";
    const wxString missingCopy = " naming a shadow copy that is not there";
    const struct {
        const char* what;
        const char* script;  // "" : the helper does not exist
        wxString line;       // the helper's line in the log
        std::vector<wxString> toDelete;
    } cases[] = {
        {"error output", "echo 'no snapshot for you' >&2\necho 'VSS_E_BAD_STATE' >&2\nexit 2",
         ended + "2" + noCopy + "; it printed on its error channel: \"no snapshot for you\" \"VSS_E_BAD_STATE\".",
         {}},
        {"words and error output", "echo 'trying /'\necho 'no snapshot for you' >&2\nexit 4",
         ended + "4" + noCopy + "; it printed: \"trying /\" and on its error channel: \"no snapshot for you\".", {}},
        {"CREATED without a path", "echo CREATED", ended + "0" + noCopy + "; it printed: \"CREATED\".", {}},
        {"CREATED without its third word", "echo 'CREATED 12'", ended + "0" + noCopy + "; it printed: \"CREATED 12\".",
         {}},
        {"a path that holds no source", "echo 'CREATED 12 /no/such/shadow'\nexit 1",
         ended + "1" + missingCopy + "; it printed: \"CREATED 12 /no/such/shadow\".", {"/no/such/shadow"}},
        {"a path that is not a full path", "echo 'CREATED 12 shadow'",
         ended + "0" + missingCopy + "; it printed: \"CREATED 12 shadow\".", {"shadow"}},
        {"silence", "exit 0", ended + "0" + noCopy + "; it printed nothing.", {}},
        {"a crash", "kill -SEGV $$",
         "The shadow-copy helper was ended by signal 11 (Segmentation fault)" + noCopy + "; it printed nothing.", {}},
        {"the first word in lower case", "echo 'created 12 /'",
         ended + "0" + noCopy + "; it printed: \"created 12 /\".", {}},
        {"a helper that cannot start", "",
         "The shadow-copy helper could not be started: " + PathOf("missing/QvVss") + " is missing.", {}},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job = ShadowCopyJob(wxString::Format("Job%d", ++row));
        if (*c.script)
            UseHelper(c.script);
        else
            SetShadowCopyHelperProgram(PathOf("missing/QvVss"));
        const size_t notifications = Notifications().size();

        engine->CreateFullBackup(job);
        if (!*c.script) {
            EXPECT_EQ(engine->GetActiveOperationCount(), 0u) << "it fails at once";
        }
        ASSERT_TRUE(WaitUntilAllEnded());

        EXPECT_TRUE(ArchivesOf(job).empty());
        const std::vector<wxString> log = LogOf(job);
        const auto named = std::find(log.begin(), log.end(), c.line);
        ASSERT_NE(named, log.end()) << log.back();
        ASSERT_NE(named + 1, log.end());
        EXPECT_EQ(*(named + 1), kCreationFailed);
        EXPECT_EQ(std::count(log.begin(), log.end(), kCreationFailed), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Full backup starting."), 0);
        const std::vector<wxString> now = Notifications();
        ASSERT_EQ(now.size(), notifications + 1) << "one notification, none saying canceled";
        EXPECT_TRUE(now.back().StartsWith(wxString::Format("Job: \"Job%d\" Full Backup Creation Failed. ", row)))
            << now.back();
        EXPECT_TRUE(now.back().EndsWith(". Reason: " + NotRunReason(c.line))) << now.back();
        EXPECT_EQ(StatusOf(job), JobStatusFailed) << "the row shows how it ended";
        EXPECT_EQ(TakeShadowCopiesToDelete(), c.toDelete);
    }
}

// The log names the helper that could not start and why: a helper that is
// missing (the program built without it), one that may not be run, one
// that is a folder.
TEST_F(ShadowCopyTest, AHelperThatCannotStartIsNamedInTheLogWithTheReason)
{
    const wxString notRunnable = WriteFile("not runnable/QvVss", "#!/bin/sh\necho 'CREATED 1 /'\n");
    ASSERT_EQ(::chmod(notRunnable.fn_str(), 0600), 0);
    ASSERT_TRUE(wxFileName::Mkdir(PathOf("a folder/QvVss"), 0700, wxPATH_MKDIR_FULL));
    const struct {
        const char* title;
        wxString helper;
        wxString reason;
    } cases[] = {
        {"Missing", PathOf("missing/QvVss"), PathOf("missing/QvVss") + " is missing"},
        {"NotRunnable", notRunnable, notRunnable + " cannot be run: Permission denied"},
        {"Folder", PathOf("a folder/QvVss"), PathOf("a folder/QvVss") + " is not a program file"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        const Job job = ShadowCopyJob(each.title);
        SetShadowCopyHelperProgram(each.helper);

        engine->CreateFullBackup(job);
        ASSERT_TRUE(WaitUntilAllEnded());

        const std::vector<wxString> log = LogOf(job);
        const auto named =
            std::find(log.begin(), log.end(), "The shadow-copy helper could not be started: " + each.reason + ".");
        ASSERT_NE(named, log.end());
        ASSERT_NE(named + 1, log.end());
        EXPECT_EQ(*(named + 1), kCreationFailed);
        EXPECT_TRUE(ArchivesOf(job).empty());
    }
}

// A helper that ends without naming a shadow copy (silent, crashed, or
// saying words the program does not know) is named in the log with how it
// ended and what it printed, and the backup's notification gives that
// reason.
TEST_F(ShadowCopyTest, AHelperThatEndsWithoutAShadowCopyIsNamedWithHowItEndedAndWhatItPrinted)
{
    const wxString ending = "The shadow-copy helper ended with exit status ";
    const wxString noCopy = " without naming a shadow copy";
    const struct {
        const char* title;
        const char* script;
        wxString line;
    } cases[] = {
        {"Silent", "exit 0", ending + "0" + noCopy + "; it printed nothing."},
        {"Failing", "exit 3", ending + "3" + noCopy + "; it printed nothing."},
        {"Crashed", "kill -SEGV $$",
         "The shadow-copy helper was ended by signal 11 (Segmentation fault)" + noCopy + "; it printed nothing."},
        {"Talking", "echo 'created 12 /'\necho\nprintf 'no\\tsnapshot\\n'\nexit 1",
         // The log shows a control character such as the tab readably.
         ending + "1" + noCopy + "; it printed: \"created 12 /\" \"\" \"no\\x09snapshot\"."},
        {"Chatty", "for n in 1 2 3 4 5 6 7; do echo \"line $n\"; done",
         ending + "0" + noCopy +
             "; it printed: \"line 1\" \"line 2\" \"line 3\" \"line 4\" \"line 5\" and 2 more line(s)."},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        const Job job = ShadowCopyJob(each.title);
        UseHelper(each.script, wxString("helper ") + each.title + "/QvVss");

        engine->CreateFullBackup(job);
        ASSERT_TRUE(WaitUntilAllEnded());

        const std::vector<wxString> log = LogOf(job);
        const auto named = std::find(log.begin(), log.end(), each.line);
        ASSERT_NE(named, log.end()) << log.back();
        ASSERT_NE(named + 1, log.end());
        EXPECT_EQ(*(named + 1), kCreationFailed);
        EXPECT_TRUE(Notifications().back().EndsWith(". Reason: " + NotRunReason(each.line)))
            << Notifications().back();
        EXPECT_TRUE(ArchivesOf(job).empty());
    }
}

TEST_F(ShadowCopyTest, HelpersRunOneAtATimeInTheOrderTheirBackupsStarted)
{
    const wxString runs = PathOf("runs.txt");
    UseHelper("echo begin >> " + ShellQuoted(runs) + "\nsleep 0.3\necho end >> " + ShellQuoted(runs) + "\necho 'CREATED 1 /'");
    const std::vector<Job> jobs{ShadowCopyJob("A"), ShadowCopyJob("B"), ShadowCopyJob("C")};
    for (const Job& job : jobs)
        engine->CreateFullBackup(job);
    EXPECT_EQ(engine->GetActiveOperationCount(), 3u);
    for (const Job& job : jobs)
        EXPECT_EQ(LogOf(job).back(), "Creating shadow copy.");

    std::vector<wxString> fronts;
    const auto ended = [&] {
        const ShadowCopyRequest front = engine->GetFirstShadowCopyRequest();
        if (front.process && (fronts.empty() || fronts.back() != front.jobTitle))
            fronts.push_back(front.jobTitle);
        return !front.process && engine->GetActiveOperationCount() == 0 && !engine->IsAnyWorkerAlive();
    };
    ASSERT_TRUE(RunEventLoopUntil(ended));
    DrainEventLoop();

    EXPECT_EQ(fronts, (std::vector<wxString>{"A", "B", "C"}));
    EXPECT_EQ(ReadBytes(runs), "begin\nend\nbegin\nend\nbegin\nend\n");
    for (const Job& job : jobs)
        EXPECT_EQ(ArchivesOf(job).size(), 1u) << job.GetTitle();
    EXPECT_EQ(TakeShadowCopiesToDelete(), (std::vector<wxString>{"/", "/", "/"}));
}

TEST_F(ShadowCopyTest, ABackupCancelledWhileItWaitsNeverRunsAndItsShadowCopyIsDeleted)
{
    // The helper names its shadow copy and goes on running: the program
    // reads what it printed once it has ended, after the cancel.
    const wxString runs = PathOf("runs.txt");
    UseHelper("echo 'CREATED 1 /'\necho run >> " + ShellQuoted(runs) + "\nexec sleep 300");
    const Job first = ShadowCopyJob("First", true);
    const Job second = ShadowCopyJob("Second", true);

    engine->CreateFullBackup(first);
    engine->CreateFullBackup(second);  // waits its turn
    // The file is there as soon as the helper opens it, before its line is
    // written: a cancel in between would end the helper before it wrote.
    ASSERT_TRUE(RunEventLoopUntil([&] { return wxFileExists(runs) && ReadBytes(runs) == "run\n"; }));
    engine->CancelJobOperation(first);   // its helper runs
    engine->CancelJobOperation(second);  // its helper has not started
    EXPECT_EQ(engine->GetActiveOperationCount(), 0u);
    ASSERT_TRUE(WaitUntilAllEnded());

    for (const Job& job : {first, second}) {
        SCOPED_TRACE(job.GetTitle().utf8_string());
        EXPECT_TRUE(ArchivesOf(job).empty());
        const std::vector<wxString> log = LogOf(job);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Full backup starting."), 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "Performing post-backup actions."), 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), kHelperEnded), job == first ? 1 : 0);
    }
    EXPECT_EQ(PostBackupActionsRun(), 0u);
    EXPECT_EQ(ReadBytes(runs), "run\n") << "a cancelled backup waiting its turn needs no shadow copy";
    EXPECT_EQ(TakeShadowCopiesToDelete(), std::vector<wxString>{"/"});
    const std::vector<wxString> notes = Notifications();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1], "First: Full Backup Creation canceled..");
    EXPECT_EQ(notes[3], "Second: Full Backup Creation canceled..");
}

namespace {

// True while the process runs: neither gone nor ended and waiting to be
// reaped.
bool IsRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= text.size())
        return false;
    const char state = text[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

// Ends the processes when it goes, should a test fail with them running.
struct EndedAtExit {
    std::vector<pid_t> pids;
    ~EndedAtExit()
    {
        for (pid_t pid : pids) {
            if (pid > 0 && IsRunning(pid))
                ::kill(pid, SIGKILL);
        }
    }
};

}  // namespace

TEST_F(ShadowCopyTest, ACancelEndsAHelperThatHangsWithWhatItStartedAndTheLogSaysSo)
{
    const wxString pids = PathOf("pids.txt");
    UseHelper("sleep 300 &\necho \"$$ $!\" > " + ShellQuoted(pids + ".new") + "\nmv " + ShellQuoted(pids + ".new") +
              " " + ShellQuoted(pids) + "\nexec sleep 300");
    const Job job = ShadowCopyJob("Docs", true);

    engine->CreateFullBackup(job);
    ASSERT_TRUE(RunEventLoopUntil([&] { return wxFileExists(pids); }));
    pid_t helper = 0;
    pid_t child = 0;
    std::istringstream(ReadBytes(pids)) >> helper >> child;
    const EndedAtExit cleanup{{helper, child}};
    ASSERT_TRUE(helper > 0 && child > 0) << ReadBytes(pids);
    ASSERT_TRUE(IsRunning(helper) && IsRunning(child));

    engine->CancelJobOperation(job);
    EXPECT_TRUE(RunEventLoopUntil([&] { return !IsRunning(helper) && !IsRunning(child); }))
        << "the helper " << (IsRunning(helper) ? "runs" : "ended") << ", its child "
        << (IsRunning(child) ? "runs" : "ended");
    ASSERT_TRUE(WaitUntilAllEnded());

    const std::vector<wxString> log = LogOf(job);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Creating shadow copy.");
    EXPECT_EQ(log.back(), kHelperEnded);
    const wxString logFolder = BackupOperation::JobLogFolder(job);
    wxArrayString logFiles;
    wxDir::GetAllFiles(logFolder, &logFiles, "*.txt", wxDIR_FILES);
    ASSERT_EQ(logFiles.size(), 1u) << logFolder;
    EXPECT_NE(ReadBytes(logFiles[0]).find("Creating shadow copy.\r\n" + std::string(kHelperEnded) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(ArchivesOf(job).empty());
    EXPECT_EQ(PostBackupActionsRun(), 0u);
    const std::vector<wxString> notes = Notifications();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "Docs: Full Backup Creation canceled..");
}

TEST_F(ShadowCopyTest, ABackupWhoseJobWasRenamedWhileItWaitedRunsForTheJobAsItStarted)
{
    const wxString gate = PathOf("gate");
    const wxString started = PathOf("started");
    UseHelper("touch " + ShellQuoted(started) + "\nwhile [ ! -e " + ShellQuoted(gate) + " ]; do sleep 0.05; done\n" +
              "echo 'CREATED 1 /'");
    const Job docs = ShadowCopyJob("Docs");
    engine->CreateFullBackup(docs);
    ASSERT_TRUE(RunEventLoopUntil([&] { return wxFileExists(started); }));
    Job renamed = docs;
    ASSERT_TRUE(Manager::Instance()->GetJobManager()->ReplaceJob(renamed, "Papers"));
    WriteBytes(gate, "");
    ASSERT_TRUE(WaitUntilAllEnded());

    const std::set<wxString> archives = ArchivesOf(docs);
    ASSERT_EQ(archives.size(), 1u);
    ExpectSameTree(Restored(Restore(docs, BackupTypeFull, *archives.begin())), TreeOf(docs.GetSource()));
    EXPECT_TRUE(Notifications().front().Contains("Docs\" Full Backup Creation Completed Successfully"))
        << Notifications().front();
}

// The destination goes away (its drive unplugged) while the backup waits for
// its shadow copy: the backup fails naming the folder, nothing is made in
// the destination's place, and the shadow copy is still deleted.
TEST_F(ShadowCopyTest, ADestinationThatGoesAwayWhileItsBackupWaitsFailsItAndIsNotMade)
{
    int n = 0;
    for (const BackupType type : {BackupTypeFull, BackupTypeDifferential, BackupTypeIncremental}) {
        const wxString kind = BackupEngine::GetBackupTypeName(type);
        SCOPED_TRACE(kind.utf8_string());
        Job job = MakeJob(wxString::Format("Away%d", ++n));
        job.SetUseVss(true);
        const wxString drive = PathOf(job.GetTitle() + " drive");
        ASSERT_TRUE(wxMkdir(drive));
        job.SetDestination(drive);
        WriteBytes(job.GetSource() + "a.txt", "alpha");
        ASSERT_TRUE(Manager::Instance()->GetJobManager()->AddToJobsList(job));
        UseHelper("echo 'CREATED 1 /'");
        ASSERT_FALSE(BackUp(job, BackupTypeFull).empty());
        TakeShadowCopiesToDelete();
        WriteBytes(job.GetSource() + "a.txt", "changed");

        UseHelper("mv " + ShellQuoted(drive) + " " + ShellQuoted(drive + " away") + "\necho 'CREATED 1 /'");
        StartBackup(*engine, job, type);
        ASSERT_TRUE(WaitUntilAllEnded());

        const std::vector<wxString> log = LogOf(job);
        EXPECT_EQ(log.back().utf8_string(),
                  wxString::Format("%s backup failed: the destination folder \"%s\" does not exist (is its drive "
                                   "connected?).",
                                   BackupEngine::GetBackupTypeShortName(type), job.GetDestination())
                      .utf8_string());
        EXPECT_EQ(std::count(log.begin(), log.end(), "Differential backup aborted: No recent full backups found."), 0);
        EXPECT_EQ(StatusOf(job), JobStatusFailed);
        EXPECT_TRUE(Notifications().back().Contains(kind + " Creation Failed")) << Notifications().back();
        EXPECT_FALSE(wxDirExists(drive) || wxFileExists(drive)) << "the destination is not made";
        EXPECT_EQ(TreeOf(drive + " away/").size(), 1u);
        EXPECT_EQ(TakeShadowCopiesToDelete(), std::vector<wxString>{"/"});
    }
}

TEST_F(ShadowCopyTest, AQueuedHelperThatCannotStartFailsItsBackupAndTheNextOneRuns)
{
    const wxString gate = PathOf("gate");
    const wxString started = PathOf("started");
    const wxString helper = UseHelper("touch " + ShellQuoted(started) + "\nwhile [ ! -e " + ShellQuoted(gate) +
                                      " ]; do sleep 0.05; done\necho 'CREATED 1 /'");
    const Job first = ShadowCopyJob("First");
    const Job second = ShadowCopyJob("Second");
    const Job third = ShadowCopyJob("Third");
    engine->CreateFullBackup(first);
    // The second backup's helper is gone by the time its turn comes.
    SetShadowCopyHelperProgram(PathOf("gone/QvVss"));
    const wxString goneCommand = BackupEngine::BuildShadowCopyCreateCommand("/");
    engine->CreateFullBackup(second);
    SetShadowCopyHelperProgram(helper);
    engine->CreateFullBackup(third);
    EXPECT_EQ(engine->GetActiveOperationCount(), 3u);
    ASSERT_TRUE(RunEventLoopUntil([&] { return wxFileExists(started); }));

    // The end of a run whose request is not the front one changes nothing.
    ShadowCopyCreateProcess stranger(*engine, "no-such-id", goneCommand, "Full Backup", second);
    engine->ShadowCopyRunEnded(&stranger);
    EXPECT_EQ(engine->GetFirstShadowCopyRequest().jobTitle, "First");

    WriteBytes(gate, "");
    ASSERT_TRUE(WaitUntilAllEnded());
    EXPECT_EQ(ArchivesOf(first).size(), 1u);
    EXPECT_EQ(ArchivesOf(second).size(), 0u);
    EXPECT_EQ(ArchivesOf(third).size(), 1u);
    const std::vector<wxString> log = LogOf(second);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Execution of : '" + goneCommand + "' failed."), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "The shadow-copy helper could not be started: " + PathOf("gone/QvVss") + " is missing."),
              1);
    bool secondFailed = false;
    for (const wxString& note : Notifications())
        secondFailed = secondFailed || note.Contains("\"Second\" Full Backup Creation Failed");
    EXPECT_TRUE(secondFailed);
    EXPECT_EQ(TakeShadowCopiesToDelete(), (std::vector<wxString>{"/", "/"}));
}

TEST_F(ShadowCopyTest, OutputAndErrorTogetherStartThenCancelAndTheShadowCopyIsStillDeleted)
{
    UseHelper("echo 'CREATED 1 /'\necho 'lost the snapshot' >&2");
    const Job job = ShadowCopyJob("Docs");
    engine->CreateFullBackup(job);
    ASSERT_TRUE(WaitUntilAllEnded());
    const std::vector<wxString> log = LogOf(job);
    EXPECT_EQ(std::count(log.begin(), log.end(), kCreationFailed), 1);
    EXPECT_EQ(TakeShadowCopiesToDelete(), std::vector<wxString>{"/"});
}

TEST_F(ShadowCopyTest, TheDeletionQueueGivesItsFrontAndTheDeletingRunPassesThePathWhole)
{
    engine->PushShadowCopyToDelete("/snap shot/one");
    engine->PushShadowCopyToDelete("/two");
    engine->PushShadowCopyToDelete(wxString());  // names nothing: not queued
    EXPECT_EQ(engine->GetFirstShadowCopyToDelete(), "/snap shot/one");
    EXPECT_EQ(engine->GetFirstShadowCopyToDelete(), "/snap shot/one") << "the queue is left as it was";

    const wxString received = PathOf("received.txt");
    UseHelper("for a in \"$@\"; do echo \"$a\" >> " + ShellQuoted(received) + "; done\necho ok\necho 'not deleted' >&2");
    // A waiting backup of a listed job is no business of a deleting run.
    const Job job = ShadowCopyJob("Docs");
    BackupOperation waiting("Full Backup", job, true);
    engine->AddOperation(waiting);

    wxString path;
    ASSERT_TRUE(engine->PopShadowCopyToDelete(path));
    auto* deleting = new ShadowCopyDeleteProcess(BackupEngine::BuildShadowCopyDeleteCommand(path), Job());
    ASSERT_NE(deleting->Start(), 0);
    ASSERT_TRUE(RunEventLoopUntil([&] { return wxFileExists(received) && ReadBytes(received) == "-d\n/snap shot/one\n"; }));
    DrainEventLoop();
    EXPECT_EQ(engine->FindOperation(waiting.GetId()).GetId(), waiting.GetId());
    EXPECT_EQ(engine->GetFirstShadowCopyToDelete(), "/two");
    engine->RemoveOperation(waiting);

    // A run that cannot start leaves the object to its maker.
    SetShadowCopyHelperProgram(PathOf("gone/QvVss"));
    ShadowCopyDeleteProcess gone(BackupEngine::BuildShadowCopyDeleteCommand("/two"), Job());
    EXPECT_EQ(gone.Start(), 0);
}

// The program raised its soft limit of open files for its archives; the
// helper, which the toolkit starts, gets the limit the program was started
// with, as every program it starts does.
TEST_F(ShadowCopyTest, TheHelperStartsWithTheOpenFileLimitTheProgramWasStartedWith)
{
    if (quorvel::test::RanWithLowOpenFileLimit())
        return;
    platform::RaiseOpenFileLimit();
    const wxString reported = PathOf("limit.txt");
    UseHelper("ulimit -Sn > " + ShellQuoted(reported) + "\necho 'CREATED 1 /'");
    const Job job = ShadowCopyJob("Docs");
    engine->CreateFullBackup(job);
    ASSERT_TRUE(WaitUntilAllEnded());
    EXPECT_EQ(ReadBytes(reported), std::to_string(quorvel::test::kLowOpenFileLimit) + "\n");
    const std::vector<wxString> log = LogOf(job);
    EXPECT_EQ(std::count(log.begin(), log.end(), kCreationFailed), 0);
}
