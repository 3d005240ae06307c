// The splash screen drives the loading of the backup catalogues behind the
// hidden main window, and shows the window when the loading ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/QuorvelFrame.h"
#include "app/SplashScreen.h"
#include "core/ui/RequestPrompts.h"
#include "core/Manager.h"
#include "engine/BackupEngine.h"
#include "gui/DialogTesting.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"

namespace quorvel::test {
namespace {

// Lets the loading thread read one job at a time, when the test says so.
class CatalogueGate {
public:
    // Adds one permit and wakes a waiting Pass. Permits add up under the mutex, so a Release that
    // comes before the loading thread reaches Pass is kept and used by the next Pass.
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++allowed;
        changed.notify_all();
    }
    // Runs on the loading thread for each job read: it blocks until a permit exists, then takes
    // it. If EventWaitLimit() runs out first, it returns without taking one, so a test that never
    // releases still lets the loading go on and end.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, EventWaitLimit(), [this] { return allowed > 0; }))
            --allowed;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    // Releases not yet used by a Pass; read and changed only under the mutex.
    int allowed = 0;
};

// Each test lists jobs, may swap the catalogue reader, starts a splash screen over a hidden
// placeholder frame and waits for the splash to delete itself.
class SplashScreenTest : public EngineFixture {
protected:
    // wx asserts are turned into test failures for the whole test. The frame is never shown here,
    // so the splash is what shows it.
    void SetUp() override
    {
        EngineFixture::SetUp();
        previousAssertHandler = wxSetAssertHandler(&FailOnWxAssert);
        frame = new wxFrame(nullptr, wxID_ANY, "Quorvel");
    }
    // The original reader goes back first, so later tests read real catalogues. The frame is
    // destroyed only if the test has not destroyed it already. The drain runs the pending
    // deletions before the listed jobs are removed, so the next test starts with an empty job
    // list.
    void TearDown() override
    {
        if (readerReplaced)
            SplashScreen::ReplaceJobCatalogueReader(previousReader);
        if (frame)
            frame->Destroy();
        DrainEventLoop();
        for (const Job& job : JobManager::Instance()->GetJobs())
            JobManager::Instance()->DeleteJob(-1, job);
        wxSetAssertHandler(previousAssertHandler);
        EngineFixture::TearDown();
    }

    // ASSERT_TRUE in this void helper returns only from the helper, and the test body goes on
    // after a failed add.
    void ListJobs(std::initializer_list<const char*> titles)
    {
        for (const char* title : titles)
            ASSERT_TRUE(JobManager::Instance()->AddToJobsList(MakeJob(title)));
    }

    // The reader in place before the swap is kept, so TearDown can restore it.
    void ReplaceReader(SplashScreen::JobCatalogueReader reader)
    {
        previousReader = SplashScreen::ReplaceJobCatalogueReader(std::move(reader));
        readerReplaced = true;
    }

    // Starts a splash screen for the frame; it destroys itself at the end.
    wxWeakRef<SplashScreen> StartSplash()
    {
        // The test does not own the splash: it deletes itself when the loading ends, so callers
        // hold it only through a weak reference.
        auto* splash = new SplashScreen(frame);
        splash->Start();
        return splash;
    }

    // wx deletes windows during idle processing. Running it here lets the weak reference become
    // null once the splash has deleted itself.
    static bool IsGone(const wxWeakRef<SplashScreen>& splash)
    {
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        return !splash;
    }

    // Weak, because a test may destroy the frame itself, and TearDown must then skip it.
    wxWeakRef<wxFrame> frame;
    SplashScreen::JobCatalogueReader previousReader;
    bool readerReplaced = false;

private:
    wxAssertHandler_t previousAssertHandler = nullptr;
};

// With three jobs, each Release lets one job be read: after one, 1/3 shows as 33.3%, and after
// two, 2/3 shows as 66.7%. The third Release ends the loading, and only then does the frame
// appear.
TEST_F(SplashScreenTest, ShowsEachJobsProgressThenClosesAndShowsTheMainWindow)
{
    ListJobs({"One", "Two", "Three"});
    CatalogueGate gate;
    ReplaceReader([&gate](Job&) { gate.Pass(); });

    wxWeakRef<SplashScreen> splash = StartSplash();
    EXPECT_TRUE(splash->IsShown());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(splash->GetStatusText(), "Loading jobs...");

    for (const char* text : {"Loading... 33.3%", "Loading... 66.7%"}) {
        gate.Release();
        // The splash is checked before it is used, because it may already be gone while the loop
        // runs.
        EXPECT_TRUE(RunEventLoopUntil([&] { return splash && splash->GetStatusText() == text; })) << text;
        EXPECT_FALSE(frame->IsShown());
    }
    gate.Release();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
    EXPECT_TRUE(frame->IsShown());
}

// With no listed jobs, the reader is never called and the splash ends without waiting.
TEST_F(SplashScreenTest, WithoutJobsTheMainWindowIsShownAtOnce)
{
    int reads = 0;
    ReplaceReader([&reads](Job&) { ++reads; });
    wxWeakRef<SplashScreen> splash = StartSplash();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(reads, 0);
}

// The reader is not replaced here, so the real one reads the backup and its note back from the
// files written by the engine.
TEST_F(SplashScreenTest, ListedJobsTakeTheirBackupsAndNotesFromTheirFiles)
{
    ListJobs({"Documents"});
    Job job = JobManager::Instance()->FindJobByTitle("Documents");
    WriteFile("source-Documents/letter.txt", "Dear reader");
    Manager::Instance()->GetBackupEngine()->CreateFullBackup(job);
    ASSERT_TRUE(WaitForEngineIdle());
    const BackupCatalogue written = JobManager::Instance()->FindJobByTitle("Documents").GetBackups();
    ASSERT_EQ(written.size(), 1u);
    ASSERT_TRUE(BackupEngine::SaveBackupNote(job, written.begin()->second.first, "Before the move"));
    // As after a start: the job is listed, its catalogue not read yet.
    JobManager::Instance()->ForEachListedJob([](Job& listed) {
        listed.GetBackups().clear();
        listed.GetBackupNotes().clear();
    });

    wxWeakRef<SplashScreen> splash = StartSplash();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));

    const Job loaded = JobManager::Instance()->FindJobByTitle("Documents");
    ASSERT_EQ(loaded.GetBackups().size(), 1u);
    EXPECT_EQ(loaded.GetBackups().begin()->second.first, written.begin()->second.first);
    EXPECT_EQ(loaded.GetBackups().begin()->second.second, "Full");
    ASSERT_EQ(loaded.GetBackupNotes().size(), 1u);
    EXPECT_EQ(loaded.GetBackupNotes()[0].second, "Before the move");
}

// Notes set meanwhile stay first. Read notes are added in read order only for archives that have
// no note yet. For "A note meanwhile wins", b keeps "set meanwhile", then a and c follow. Of
// duplicate reads, the first wins. For backups, an entry already held at a date beats the one
// read, so first keeps meanwhile.zip and second is added. Unreadable backups are replaced by those
// read.
TEST_F(SplashScreenTest, WhatWasReadJoinsWhatTheListedJobsGotMeanwhile)
{
    const wxDateTime first(1, wxDateTime::May, 2016, 10, 0, 0);
    const wxDateTime second(2, wxDateTime::May, 2016, 10, 0, 0);
    const struct {
        const char* title;
        BackupNoteList meanwhile;
        BackupNoteList read;
        BackupNoteList expected;
    } cases[] = {
        {"Nothing meanwhile", {}, {{"a.zip", "one"}, {"b.zip", "two"}}, {{"a.zip", "one"}, {"b.zip", "two"}}},
        {"A note meanwhile wins",
         {{"b.zip", "set meanwhile"}},
         {{"a.zip", "one"}, {"b.zip", "two"}, {"c.zip", "three"}},
         {{"b.zip", "set meanwhile"}, {"a.zip", "one"}, {"c.zip", "three"}}},
        {"The first of several read for one archive",
         {},
         {{"a.zip", "first"}, {"b.zip", "two"}, {"a.zip", "second"}, {"b.zip", "again"}},
         {{"a.zip", "first"}, {"b.zip", "two"}}},
        {"Nothing read", {{"a.zip", "kept"}}, {}, {{"a.zip", "kept"}}},
    };
    for (const auto& entry : cases) {
        Job job = MakeJob(entry.title);
        job.GetBackupNotes() = entry.meanwhile;
        job.AddBackup(first, "meanwhile.zip", "Full");
        job.GetUnreadableBackups() = {{"earlier.zip", "Permission denied"}};
        ASSERT_TRUE(JobManager::Instance()->AddToJobsList(job));
    }
    const UnreadableBackupList unreadable = {{"locked.zip", "Permission denied"}};
    // The reader runs on the loading thread. It captures cases and unreadable by reference, which
    // is fine because the test waits until the splash is gone.
    ReplaceReader([&](Job& job) {
        for (const auto& entry : cases) {
            if (job.GetTitle() == entry.title)
                job.GetBackupNotes() = entry.read;
        }
        // Emptying the read job first leaves exactly the two backups added below as what was read.
        job.GetBackups().clear();
        job.AddBackup(first, "read.zip", "Full");
        job.AddBackup(second, "second.zip", "Incremental");
        job.GetUnreadableBackups() = unreadable;
    });

    wxWeakRef<SplashScreen> splash = StartSplash();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));

    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.title);
        const Job loaded = JobManager::Instance()->FindJobByTitle(entry.title);
        EXPECT_EQ(loaded.GetBackupNotes(), entry.expected);
        const BackupCatalogue expected = {{first, {"meanwhile.zip", "Full"}}, {second, {"second.zip", "Incremental"}}};
        EXPECT_EQ(loaded.GetBackups(), expected);
        EXPECT_EQ(loaded.GetUnreadableBackups(), unreadable) << "those of this reading";
    }
}

TEST_F(SplashScreenTest, AJobThatFailsToLoadLeavesTheOthersAndTheEnd)
{
    ListJobs({"Broken", "Fine"});
    // Log messages go to standard error for this test only.
    wxLog* previousLog = wxLog::SetActiveTarget(new wxLogStderr);
    std::vector<wxString> read;
    ReplaceReader([&read](Job& job) {
        if (job.GetTitle() == "Broken")
            throw std::runtime_error("unreadable");
        read.push_back(job.GetTitle());
    });

    wxWeakRef<SplashScreen> splash = StartSplash();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(read, std::vector<wxString>{"Fine"});
    // SetActiveTarget hands back the wxLogStderr made above, which is deleted here.
    delete wxLog::SetActiveTarget(previousLog);
}

// The frame is destroyed while the reader is blocked in Pass. Once the loading ends, the splash
// must finish without showing a window that no longer exists.
TEST_F(SplashScreenTest, AMainWindowClosedDuringTheLoadingIsNotShownAfterwards)
{
    ListJobs({"One"});
    CatalogueGate gate;
    ReplaceReader([&gate](Job&) { gate.Pass(); });
    wxWeakRef<SplashScreen> splash = StartSplash();

    // As Exit in the icon's menu does while no backup runs.
    frame->Destroy();
    wxTheApp->ProcessIdle();
    // The idle processing has run the deferred destroy, so the weak reference is now null.
    ASSERT_FALSE(frame);

    gate.Release();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
}

// The reader stays blocked, so the loading cannot end while Escape, Close and the clicks are
// tried.
TEST_F(SplashScreenTest, NeitherEscapeNorACloseRequestEndsItBeforeTheLoading)
{
    ListJobs({"One"});
    CatalogueGate gate;
    ReplaceReader([&gate](Job&) { gate.Pass(); });
    wxWeakRef<SplashScreen> splash = StartSplash();

    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(splash.get());
    splash->ProcessWindowEvent(escape);
    // Close returning false means the close was vetoed.
    EXPECT_FALSE(splash->Close());
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_UP, wxEVT_LEFT_DCLICK}) {
        wxMouseEvent click(type);
        click.SetEventObject(splash.get());
        splash->ProcessWindowEvent(click);
    }
    // Whatever these events queued runs before the splash is checked.
    DrainEventLoop();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->IsShown());
    EXPECT_FALSE(frame->IsShown());

    gate.Release();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
    EXPECT_TRUE(frame->IsShown());
}

// Answers every request's question No and records the messages.
class RecordingRequestPrompts : public RequestPrompts {
public:
    // Only the texts are kept, so the test can tell whether any message or question reached the
    // user. AskYesNo always answers No, ChooseOne answers -1, and a save location is never given
    // or recorded.
    void ShowMessage(const wxString& text, const wxString&, Icon) override { asked.push_back(text); }
    bool AskYesNo(const wxString& text, const wxString&) override
    {
        asked.push_back(text);
        return false;
    }
    int ChooseOne(const wxString& message, const wxString&, const std::vector<wxString>&) override
    {
        asked.push_back(message);
        return -1;
    }
    wxString ChooseSaveLocation(const wxString&, const wxString&, const wxString&) override { return {}; }

    std::vector<wxString> asked;
};

// The placeholder frame is replaced by the real main window, so its request timer handler is the
// one under test.
TEST_F(SplashScreenTest, TheRealMainWindowHoldsSnapshotRequestsUntilTheCataloguesAreRead)
{
    frame->Destroy();
    auto* mainWindow = new QuorvelFrame;
    frame = mainWindow;
    RecordingRequestPrompts prompts;
    Installed<RequestPrompts> promptsInstalled(prompts);
    ListJobs({"One"});
    CatalogueGate gate;
    ReplaceReader([&gate](Job&) { gate.Pass(); });
    BackupEngine* engine = Manager::Instance()->GetBackupEngine();
    const wxString file = WriteFile("elsewhere/letter.txt", "Dear reader");
    // The timer only builds the event. OnRequestTimer is called directly rather than waiting for
    // the timer to fire.
    wxTimer timer;
    wxTimerEvent tick(timer);

    wxWeakRef<SplashScreen> splash = StartSplash();
    engine->PushViewSnapshotRequest(file);
    mainWindow->OnRequestTimer(tick);
    wxString waiting;
    EXPECT_TRUE(engine->PopViewSnapshotRequest(waiting)) << "a view waits while the catalogues are read";
    EXPECT_EQ(waiting, file);
    EXPECT_TRUE(prompts.asked.empty());

    gate.Release();
    ASSERT_TRUE(RunEventLoopUntil([&] { return IsGone(splash); }));
    EXPECT_TRUE(mainWindow->IsShown());
    engine->PushViewSnapshotRequest(file);
    mainWindow->OnRequestTimer(tick);
    // After the loading, the request is taken from the queue and something is shown or asked. The
    // test does not check which.
    EXPECT_FALSE(engine->PopViewSnapshotRequest(waiting)) << "served once the catalogues are read";
    EXPECT_FALSE(prompts.asked.empty());
}

}  // namespace
}  // namespace quorvel::test
