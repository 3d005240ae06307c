// The choice of a snapshot (which job holds the file, which backup), the
// creation of a job for a path, and the queues through which both arrive.

#include <gtest/gtest.h>

#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/Manager.h"
#include "core/Paths.h"
#include "core/ui/Installed.h"
#include "core/ui/MainWindowAttention.h"
#include "engine/BackupEngine.h"
#include "engine/SnapshotPaths.h"
#include "jobs/JobManager.h"
#include "support/EngineFixture.h"
#include "support/EventLoop.h"
#include "RequestFakes.h"

namespace {

using quorvel::test::RecordingJobEditor;
using quorvel::test::RecordingRequestPrompts;
using quorvel::test::ScriptedBackupPicker;

// Records, in order, what it is asked and when the editor opens.
class RecordingAttention : public MainWindowAttention {
public:
    // Each call records one event in order. The main-window test compares the whole sequence, so
    // the order of "on top" and "not on top" around the editor is what gets checked.
    void KeepMainWindowOnTop(bool onTop) override { events.push_back(onTop ? "on top" : "not on top"); }
    void FlashActiveWindow() override { events.push_back("flash"); }
    // Shared with the editor's edit callback in the main-window test. Both sides push into this
    // one vector, so the editor's entry shows where it falls among the attention calls.
    std::vector<wxString> events;
};

// Records the job files written instead of writing them.
class RecordingJobFiles : public JobFileStore {
public:
    // Keeps a copy of each job it is asked to save and answers with saveSucceeds. The error text
    // is never filled in, so a failed save carries only the engine's own message.
    bool Save(const Job& job, wxString&) override
    {
        saved.push_back(job);
        return saveSucceeds;
    }
    // Delete and Move always report success, and HasFile reports that no path has a file.
    bool Delete(const Job&, wxString&) override { return true; }
    bool Move(const wxString&, const wxString&, wxString&) override { return true; }
    bool HasFile(const wxString&) override { return false; }
    std::vector<Job> saved;
    // Set to false to make every Save fail, as the unlisted-new-job test does.
    bool saveSucceeds = true;
};

// Swaps in recording fakes for prompts, the backup picker, the job editor and the job file store,
// then drives the real backup engine through them.
class SnapshotRequestsTest : public quorvel::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The Installed handles are members so they live as long as the test. TearDown uninstalls
        // them in the reverse order they were installed.
        promptsInstalled = Installed<RequestPrompts>(prompts);
        pickerInstalled = Installed<BackupPicker>(picker);
        editorInstalled = Installed<JobEditor>(editor);
        // The store is a member of the fixture, so the pointer stays valid until TearDown clears
        // it.
        jobs()->SetJobFileStore(&files);
        engine = Manager::Instance()->GetBackupEngine();
    }
    void TearDown() override
    {
        // The store is cleared first, so the job manager holds no pointer to this member once the
        // fixture is gone.
        jobs()->SetJobFileStore(nullptr);
        editorInstalled.Uninstall();
        pickerInstalled.Uninstall();
        promptsInstalled.Uninstall();
        EngineFixture::TearDown();
    }

    static JobManager* jobs() { return Manager::Instance()->GetJobManager(); }

    // A listed job with the source and one catalogued (made-up) backup,
    // whose archive path names the job.
    Job ListJob(const wxString& title, const wxString& source)
    {
        Job job = MakeJob(title);
        job.SetSource(source);
        // One backup keyed by a date, whose archive is "/backups/<title>.zip". OfferedJob reads
        // the title back from the archive name, so "Data" gives "/backups/Data.zip" and then
        // "Data".
        job.GetBackups()[wxDateTime(1, wxDateTime::May, 2016, 9)] = {"/backups/" + title + ".zip", "Full"};
        // Checked here so that a rejected listing fails the test, while the job is still returned
        // to the caller.
        EXPECT_TRUE(jobs()->AddToJobsList(job));
        return job;
    }

    // The title of the job whose backups the picker was offered last, or
    // empty when it was not offered any.
    wxString OfferedJob() const
    {
        if (picker.offered.empty())
            return wxString();
        // offered holds one backup map per offer. The last map's first entry gives the archive
        // path, and its file name without extension is the job title.
        const wxString archive = picker.offered.back().begin()->second.first;
        return wxFileName(archive).GetName();
    }

    RecordingRequestPrompts prompts;
    Installed<RequestPrompts> promptsInstalled;
    ScriptedBackupPicker picker;
    Installed<BackupPicker> pickerInstalled;
    RecordingJobEditor editor;
    Installed<JobEditor> editorInstalled;
    RecordingJobFiles files;
    BackupEngine* engine = nullptr;
};

// A file belongs to a job when its lexically normalised path lies under the source by whole
// components, with case kept and absolute paths only. For example, "/data/../home/u/report.txt"
// becomes "/home/u/report.txt", which lies under "/home/u/", so the job is Home.
TEST_F(SnapshotRequestsTest, TheJobIsTheOneWhoseSourceHoldsTheFileByWholeComponents)
{
    ListJob("Data", "/data/");
    ListJob("Home", "/home/u/");
    const struct {
        const char* file;
        const char* job;  // empty: no job holds it
    } cases[] = {
        {"/data/report.txt", "Data"},               // directly inside the source
        {"/data/deep/down/report.txt", "Data"},
        {"/mnt/data/x/report.txt", ""},             // the source text inside, not at the start
        {"/database/report.txt", ""},               // a prefix, but not of whole components
        {"/Data/report.txt", ""},                   // letter case differs
        {"/home/u/../v/report.txt", ""},            // ".." leads out of the source
        {"/data/../home/u/report.txt", "Home"},     // ... or into another
        {"/data/./sub/../report.txt", "Data"},
        {"/home/u/x/../../u/report.txt", "Home"},
        {"report.txt", ""},                          // no folder at all
        {"data/report.txt", ""},                     // relative
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Both records are cleared for each case so that each row is judged only by its own call.
        picker.offered.clear();
        prompts.questions.clear();
        engine->ShowSnapshots(c.file);
        EXPECT_EQ(OfferedJob(), c.job);
        // With no job, the user is asked whether to create one. The prompts answer No here, which
        // is why the editor never opens.
        if (wxString(c.job).empty()) {
            ASSERT_EQ(prompts.questions.size(), 1u);
            EXPECT_EQ(prompts.questions[0].caption, "Error: Can't find any associated backup job.");
            EXPECT_EQ(prompts.questions[0].text, "The file you have selected does not belong to any current backup.\n"
                                                 "Would you like to create a backup job for it?");
        } else {
            EXPECT_TRUE(prompts.questions.empty());
            // A matched file sends the picker into snapshot mode.
            EXPECT_TRUE(picker.askedForSnapshots.back());
        }
    }
    EXPECT_TRUE(editor.opened.empty()) << "every question was answered No";
    // The picker's default pick chooses no backup, so no operation is started for any case.
    EXPECT_EQ(engine->GetActiveOperationCount(), 0u) << "the picker chose nothing";
}

TEST_F(SnapshotRequestsTest, AFolderIsRefusedEvenUnderASource)
{
    const wxString source = PathOf("src/");
    // A real folder is needed, since a folder is told apart from a file on disk.
    wxFileName::Mkdir(source + "sub", 0700, wxPATH_MKDIR_FULL);
    ListJob("Src", source);
    engine->ShowSnapshots(source + "sub");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Quorvel can only view snapshots of files. Please select a file.");
    EXPECT_EQ(prompts.messages[0].caption, "Quorvel");
    EXPECT_EQ(prompts.messages[0].icon, RequestPrompts::Icon::Error);
    EXPECT_TRUE(picker.offered.empty());
}

// When the file lies under both sources, a Yes to the question leads to a choice between the jobs.
// Answering No, or choosing index -1, offers nothing. Indices 0 and 1 pick Outer and Inner in the
// order they were listed.
TEST_F(SnapshotRequestsTest, AFileUnderTwoSourcesLetsTheUserChooseTheJob)
{
    ListJob("Outer", "/data/");
    ListJob("Inner", "/data/inner/");
    const struct {
        bool yes;
        int chosen;
        const char* offered;
    } cases[] = {
        {false, -1, ""},
        {true, -1, ""},
        {true, 0, "Outer"},
        {true, 1, "Inner"},
    };
    for (const auto& c : cases) {
        prompts.answerYes = c.yes;
        prompts.chosenIndex = c.chosen;
        prompts.choices.clear();
        picker.offered.clear();
        engine->ShowSnapshots("/data/inner/a.txt");
        EXPECT_EQ(OfferedJob(), c.offered);
        if (c.yes) {
            ASSERT_EQ(prompts.choices.size(), 1u);
            // The choices are the job titles, in the order the jobs were added to the list.
            EXPECT_EQ(prompts.choices[0], (std::vector<wxString>{"Outer", "Inner"}));
        }
    }
    // The questions are never cleared in this test, so front() is the first case's question.
    EXPECT_EQ(prompts.questions.front().caption, "Confirmation: ");
}

TEST_F(SnapshotRequestsTest, AJobWithoutBackupsIsNotifiedAndNothingIsPicked)
{
    Job job = MakeJob("Empty");
    job.SetSource("/empty/");
    jobs()->AddToJobsList(job);
    engine->ShowSnapshots("/empty/a.txt");
    EXPECT_TRUE(picker.offered.empty());
    ASSERT_FALSE(Notifications().empty());
    // A job with no catalogued backup is reported through a notification instead of a picker that
    // would be empty.
    EXPECT_EQ(Notifications().back(), "Could not find any snapshots associated with the job: \"Empty\".");
}

// The backups offered are those listed: the archives the job's list left
// out because they could not be read are told at each request, whether
// other backups are offered or none.
TEST_F(SnapshotRequestsTest, TheBackupsThatCouldNotBeReadAreToldWithThoseOffered)
{
    ListJob("Home", PathOf("home/"));
    Job empty = MakeJob("Empty");
    empty.SetSource("/empty/");
    ASSERT_TRUE(jobs()->AddToJobsList(empty));
    // Both listed jobs get one unreadable archive, so both Home, which has a backup, and Empty,
    // which has none, have something to tell.
    jobs()->ForEachListedJob([](Job& job) {
        job.GetUnreadableBackups() = {
            {"/backups/_i" + job.GetTitle() + "_2016-05-02-09-00-00.zip", "Permission denied"}};
    });
    const auto told = [](const wxString& title) {
        return "Quorvel cannot read the backup \"/backups/_i" + title + "_2016-05-02-09-00-00.zip\" of the job \"" +
               title + "\": Permission denied. It is listed among the job's backups as Unreadable.";
    };

    // With an empty pick the picker chooses nothing, so Home's request ends after it is offered.
    picker.pick.clear();
    engine->ShowSnapshots(PathOf("home/a.txt"));
    EXPECT_EQ(OfferedJob(), "Home");
    engine->ShowSnapshots("/empty/a.txt");
    // The notifications are read only after the event loop drains. The expected order is Home's
    // unreadable archive, then Empty's, then Empty's missing snapshots.
    quorvel::test::DrainEventLoop();
    EXPECT_EQ(Notifications(), (std::vector<wxString>{told("Home"), told("Empty"),
                                                      "Could not find any snapshots associated with the job: "
                                                      "\"Empty\"."}));
    // Home's unreadable archive is told exactly once, for its single request.
    EXPECT_EQ(TimesTold(told("Home")), 1u);
}

TEST_F(SnapshotRequestsTest, AJobThatIsBusyGetsNoSnapshot)
{
    const Job job = ListJob("Busy", PathOf("busy/"));
    picker.pick = "/backups/Busy.zip";
    // A snapshot of the job listed first: the job is then busy.
    BackupOperation running("Full Backup", job, true);
    // While the job's own backup runs, the request is refused before the picker, and the count
    // stays at the one running operation.
    engine->AddOperation(running);
    engine->ShowSnapshots(PathOf("busy/a.txt"));
    EXPECT_TRUE(picker.offered.empty());
    EXPECT_EQ(engine->GetActiveOperationCount(), 1u);

    // Busy only once the picker has been answered: still nothing started.
    engine->RemoveOperation(running);
    // The operation is re-added during picking, so the job becomes busy only after the picker
    // answers. The choice of "/backups/Busy.zip" must then start nothing.
    picker.whilePicking = [&] { engine->AddOperation(running); };
    engine->ShowSnapshots(PathOf("busy/a.txt"));
    EXPECT_EQ(picker.offered.size(), 1u);
    EXPECT_EQ(engine->GetActiveOperationCount(), 1u) << "no snapshot operation beside the running one";
    // Removed so that the engine is left with no active operation.
    engine->RemoveOperation(running);
}

TEST_F(SnapshotRequestsTest, YesToCreatingAJobOpensTheEditorOnTheFilesFolder)
{
    prompts.answerYes = true;
    // Only the folder exists. a.txt is never created, yet its folder still becomes the preset
    // source.
    wxFileName::Mkdir(PathOf("near"), 0700, wxPATH_MKDIR_FULL);
    engine->ShowSnapshots(PathOf("near/a.txt"));
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0].GetSource(), PathOf("near/"));
    EXPECT_EQ(editor.opened[0].GetTitle(), "") << "a folder path with its separator presets no title";
    // The editor is opened for a new job, not for editing an existing one.
    EXPECT_FALSE(editor.openedForEditing[0]);
}

TEST_F(SnapshotRequestsTest, CreatingAJobPresetsItsSourceAndTitleFromThePath)
{
    const wxString folder = PathOf("Projects");
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    const struct {
        wxString path;
        wxString source;
        wxString title;
    } cases[] = {
        {folder, folder + "/", "Projects"},                  // a folder
        {folder + "/", folder + "/", ""},                    // a folder ending in a separator
        {folder + "/notes.txt", folder + "/", "Projects"},   // a file: its folder
        {folder + "/sub/..", folder + "/", ""},              // ".." taken out, never a title
        {"/notes.txt", "/", ""},                              // a file in the root folder
        {"notes.txt", "", ""},                                // no folder at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.utf8_string());
        editor.opened.clear();
        engine->CreateJobForPath(c.path);
        ASSERT_EQ(editor.opened.size(), 1u);
        EXPECT_EQ(editor.opened[0].GetSource(), c.source);
        EXPECT_EQ(editor.opened[0].GetTitle(), c.title);
    }
    // editor.save is left false here, so each editor is cancelled: nothing is listed and no file
    // is written.
    EXPECT_TRUE(jobs()->GetJobs().empty()) << "every editor was cancelled";
    EXPECT_TRUE(files.saved.empty());
}

TEST_F(SnapshotRequestsTest, TheMainWindowStaysOnTopWhileTheEditorIsOpen)
{
    RecordingAttention attention;
    Installed<MainWindowAttention> attentionInstalled(attention);
    editor.edit = [&](Job&) { attention.events.push_back("editor"); };
    editor.save = true;
    engine->CreateJobForPath("/nowhere/a.txt");
    // The window is kept on top and flashed before the editor opens, and released only after the
    // editor returns.
    EXPECT_EQ(attention.events, (std::vector<wxString>{"on top", "flash", "editor", "not on top"}));
}

TEST_F(SnapshotRequestsTest, ASavedNewJobIsListedAndItsFileWritten)
{
    const wxString folder = PathOf("Projects");
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    editor.save = true;
    editor.edit = [&](Job& job) { job.SetDestination(PathOf("dest")); };
    engine->CreateJobForPath(folder);
    // After saving, the job is both listed and written through the store, with the title preset
    // from the folder name.
    ASSERT_EQ(jobs()->GetJobs().size(), 1u);
    EXPECT_EQ(jobs()->GetJobs()[0].GetTitle(), "Projects");
    ASSERT_EQ(files.saved.size(), 1u);
    EXPECT_EQ(files.saved[0].GetTitle(), "Projects");
    EXPECT_TRUE(prompts.messages.empty());

    // The same title again: refused in the editor, nothing written.
    engine->CreateJobForPath(folder);
    EXPECT_EQ(jobs()->GetJobs().size(), 1u);
    EXPECT_EQ(files.saved.size(), 1u);
    EXPECT_EQ(editor.refused, std::vector<wxString>{"The job title you have entered already belongs to another job."});
    EXPECT_TRUE(prompts.messages.empty());

    // A folder whose name differs only in case: on a drive that ignores case
    // both jobs would use one folder.
    const wxString other = PathOf("PROJECTS");
    wxFileName::Mkdir(other, 0700, wxPATH_MKDIR_FULL);
    editor.refused.clear();
    engine->CreateJobForPath(other);
    EXPECT_EQ(jobs()->GetJobs().size(), 1u);
    EXPECT_EQ(files.saved.size(), 1u);
    EXPECT_EQ(editor.refused,
              std::vector<wxString>{"The job title you have entered already belongs to another job as \"Projects\": "
                                    "on some drives titles that differ only in case share one folder."});
    // Drained so that any queued events are handled before the fixture tears down.
    quorvel::test::DrainEventLoop();
}

TEST_F(SnapshotRequestsTest, ANewJobWhoseFileIsNotWrittenIsNotListed)
{
    const wxString folder = PathOf("Projects");
    wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
    editor.save = true;
    editor.edit = [&](Job& job) { job.SetDestination(PathOf("dest")); };
    // When the file write fails, the job is not added to the list, and the failure reaches the
    // user through the editor's refusal.
    files.saveSucceeds = false;

    engine->CreateJobForPath(folder);

    EXPECT_TRUE(jobs()->GetJobs().empty());
    ASSERT_EQ(editor.refused.size(), 1u);
    EXPECT_TRUE(editor.refused[0].StartsWith("The job file could not be saved:\n")) << editor.refused[0];
    quorvel::test::DrainEventLoop();
}

TEST_F(SnapshotRequestsTest, QueuedRequestsAreServedOneAtATimeInOrder)
{
    engine->PushViewSnapshotRequest("/first/a.txt");
    engine->PushViewSnapshotRequest("/second/b.txt");
    engine->PushCreateJobRequest("/third/");

    // Serving takes the oldest view request ("/first/a.txt") and reports true. It belongs to no
    // job, so one question is asked.
    EXPECT_TRUE(engine->ServeViewSnapshotRequest());
    ASSERT_EQ(prompts.questions.size(), 1u) << "the first file belongs to no job";
    wxString next;
    // Popping takes the remaining view request by hand. After that the view queue is empty, and
    // serving reports false.
    ASSERT_TRUE(engine->PopViewSnapshotRequest(next));
    EXPECT_EQ(next, "/second/b.txt");
    EXPECT_FALSE(engine->ServeViewSnapshotRequest());

    // Create-job requests wait in their own queue, untouched by the view requests, and "/third/"
    // is given to the editor as its source.
    EXPECT_TRUE(engine->ServeCreateJobRequest());
    ASSERT_EQ(editor.opened.size(), 1u);
    EXPECT_EQ(editor.opened[0].GetSource(), "/third/");
    EXPECT_FALSE(engine->ServeCreateJobRequest());
}

TEST(SnapshotPathsTest, PathsAreNormalisedAsText)
{
    const struct {
        const char* path;
        const char* normal;
    } cases[] = {
        {"/a/./b/../c/", "/a/c/"}, {"/a//b", "/a/b"},   {"/../x", "/x"},     {"/a/..", "/"},
        {"a/../../x", "../x"},     {"./a", "a"},        {"/a/b/.", "/a/b/"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LexicallyNormalPath(c.path), c.normal) << c.path;
}

TEST(SnapshotPathsTest, AFolderHoldsOnlyWhatLiesBelowItByWholeComponents)
{
    const struct {
        const char* folder;
        const char* path;
        bool held;
    } cases[] = {
        {"/data/", "/data/x", true},         {"/data", "/data/x/y", true},   {"/data/", "/data/", false},
        {"/data/", "/database/x", false},    {"/data/", "/mnt/data/x", false}, {"/data/", "/Data/x", false},
        {"/data/", "/data/../etc/x", false}, {"/data/x/../", "/data/y", true}, {"data/", "data/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderHoldsPath(c.folder, c.path), c.held) << c.folder << " " << c.path;
}

}  // namespace
