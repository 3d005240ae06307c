/*
 * Checks how SettingsFileParser::LoadJobs turns the files of the Jobs folder into listed jobs. The
 * tests cover which entries count as job files, the name order they load in, and which of several
 * files of one title wins. They also check that damaged files are set aside as ".damaged-" copies,
 * that a job is moved to the file named by its title, and that every problem lands in one logger
 * notification. RecordCollection swaps the job collection steps for recorders filling `added` and
 * `edited`, and the messages for `errors`. Tests that skip it use the real JobManager. SetUp
 * drains notifications first and TearDown restores the steps and the import hook, so each test
 * sees only its own effects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filefn.h>

#include "core/DataFileLimits.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/DiskFlushes.h"
#include "support/RecordingErrors.h"
#include "support/TempDirTest.h"
#include "support/ModeScope.h"
#include "support/Unprivileged.h"

using quorvel::test::ReadBytes;
using quorvel::test::RemoveTree;
using quorvel::test::WriteBytes;

namespace {

// A complete job file; `title` is also what the job is listed by.
std::string JobDocument(const std::string& title, const std::string& dataType = "2",
                        const std::string& description = "")
{
    // Title and description are spliced into the attributes as they are, with no escaping. Tests
    // pass dataType "3" to get a job that is sent to the editor as holding invalid values.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job><Basics><Title option=\"" + title +
           "\"/><Description option=\"" + description +
           "\"/><JobFolder option=\"/home/user/files/\"/><BackupLocation option=\"/media/backup/\"/>"
           "<JobDataType option=\"" + dataType +
           "\"/><FileComparisonMode option=\"0\"/></Basics></Job>\n";
}

// The notifications queued so far, oldest first, forgotten.
std::vector<wxString> TakeNotifications()
{
    // The queue is copied and cleared under the logger's notifications mutex, so nothing queued
    // between the copy and the clear is lost.
    Logger* logger = Manager::Instance()->GetLogger();
    std::lock_guard<std::mutex> lock(logger->GetNotificationsMutex());
    NotificationQueue& queue = logger->GetNotifications();
    std::vector<wxString> taken(queue.begin(), queue.end());
    queue.clear();
    return taken;
}

// The files of the Jobs folder whose names match `pattern`.
std::vector<wxString> JobsFolderFiles(const wxString& pattern)
{
    wxArrayString found;
    // wxDIR_FILES lists only the folder's own files, not subfolders. Sorting makes the result
    // comparable with EXPECT_EQ whatever order the directory is read in.
    wxDir::GetAllFiles(JobsFolder(), &found, pattern, wxDIR_FILES);
    found.Sort();
    return std::vector<wxString>(found.begin(), found.end());
}

// True when `part` occurs anywhere in `text`, so one line of a notification can be checked without
// depending on the order of the lines.
bool Names(const wxString& text, const wxString& part)
{
    return text.Find(part) != wxNOT_FOUND;
}

// Keeps the order of `jobs`, which lets tests check the order jobs were loaded in.
std::vector<wxString> TitlesOf(const std::vector<Job>& jobs)
{
    std::vector<wxString> titles;
    for (const Job& job : jobs)
        titles.push_back(job.GetTitle());
    return titles;
}

class JobLoadingTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // What earlier tests of the process queued.
        TakeNotifications();
    }

    // Jobs listed in JobManager are deleted first, since tests without RecordCollection load into
    // it. The import hook is always reset to ImportJobsFromPreviousVersion, because tests replace
    // it with or without RecordCollection.
    void TearDown() override
    {
        // The jobs listed in the program's own job list are taken out again.
        for (const Job& job : JobManager::Instance()->GetJobs())
            JobManager::Instance()->DeleteJob(-1, job);
        messagesInstalled.Uninstall();
        // previousSteps only holds the earlier steps after RecordCollection ran, so they are
        // restored only then.
        if (stepsReplaced)
            SettingsFileParser::ReplaceJobCollectionSteps(previousSteps);
        SettingsFileParser::ReplaceJobsImport(&SettingsFileParser::ImportJobsFromPreviousVersion);
        TempDirTest::TearDown();
    }

    // Lists into `added` instead of the JobManager and records the rest.
    void RecordCollection()
    {
        // listedJobs returns `added`, so the loader sees the jobs loaded so far when it checks a
        // title against them. addJob always succeeds. editJob records the title and returns false,
        // so a job sent to the editor is never listed.
        SettingsFileParser::JobCollectionSteps steps;
        steps.listedJobs = [this] { return added; };
        steps.addJob = [this](Job& job) {
            added.push_back(job);
            return true;
        };
        steps.editJob = [this](Job& job) {
            edited.push_back(job.GetTitle());
            return false;
        };
        // The steps in force before are kept so TearDown can put them back.
        previousSteps = SettingsFileParser::ReplaceJobCollectionSteps(steps);
        stepsReplaced = true;
        // Message boxes shown during the test go to `messages` until TearDown uninstalls it.
        messagesInstalled = Installed<UserMessages>(messages);
    }

    // `relative` may name a subfolder, as in "sub/Sub.quorveljob"; the full path is returned for
    // later reads.
    wxString WriteJob(const wxString& relative, const std::string& bytes) const
    {
        const wxString path = JobsFolder() + relative;
        WriteBytes(path, bytes);
        return path;
    }

    std::vector<Job> added;
    std::vector<wxString> edited;
    quorvel::test::RecordingErrors messages;
    // Alias for the texts of the message boxes shown while `messages` is installed.
    std::vector<wxString>& errors = messages.shown;

private:
    SettingsFileParser::JobCollectionSteps previousSteps;

    Installed<UserMessages> messagesInstalled;
    bool stepsReplaced = false;
};

TEST_F(JobLoadingTest, LoadsTheJobFilesOfTheFolderInNameOrderAndNothingElse)
{
    RecordCollection();
    WriteJob("Beta.quorveljob", JobDocument("Beta"));
    WriteJob("Alpha.quorveljob", JobDocument("Alpha"));
    // A link to a job file counts as that file.
    WriteBytes(PathOf("elsewhere/Delta"), JobDocument("Delta"));
    // The link points outside the Jobs folder and is loaded as the file it points to.
    ASSERT_EQ(0, ::symlink(PathOf("elsewhere/Delta").fn_str(), (JobsFolder() + "Delta.quorveljob").fn_str()));
    // None of these is a job file.
    WriteJob("notes.txt", JobDocument("Notes"));
    WriteJob("Gamma.quorveljob.new-Ab12Cd", JobDocument("Gamma"));
    WriteJob("Folder.quorveljob/Inner.quorveljob", JobDocument("Inner"));
    WriteJob("sub/Sub.quorveljob", JobDocument("Sub"));
    // A pipe named like a job file must be passed over rather than read.
    ASSERT_EQ(0, ::mkfifo((JobsFolder() + "Pipe.quorveljob").fn_str(), 0600));
    ASSERT_EQ(0, ::symlink("nowhere", (JobsFolder() + "Dangling.quorveljob").fn_str()));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ((std::vector<wxString>{"Alpha", "Beta", "Delta"}), TitlesOf(added));
    EXPECT_TRUE(errors.empty());
    // The skipped entries are not reported either: none of them counts as a job file that failed.
    EXPECT_TRUE(TakeNotifications().empty()) << "every job file was loaded";
}

TEST_F(JobLoadingTest, PreviousVersionImportRunsOnceAfterTheFiles)
{
    RecordCollection();
    WriteJob("A.quorveljob", JobDocument("A"));
    WriteJob("B.quorveljob", JobDocument("B"));
    std::vector<size_t> listedAtImport;
    // The hook records how many jobs were listed when it runs, so {2} proves it ran exactly once
    // and after both files.
    SettingsFileParser::ReplaceJobsImport([&] { listedAtImport.push_back(added.size()); });

    SettingsFileParser::LoadJobs();

    EXPECT_EQ(std::vector<size_t>{2}, listedAtImport);
}

TEST_F(JobLoadingTest, MissingJobsFolderIsCreatedAndNoJobLoaded)
{
    RecordCollection();
    const wxString folder = JobsFolder();
    // JobsFolder() ends with a separator, which is cut off for wxRmdir.
    ASSERT_TRUE(wxRmdir(folder.Left(folder.length() - 1)));
    bool imported = false;
    SettingsFileParser::ReplaceJobsImport([&] { imported = true; });

    SettingsFileParser::LoadJobs();

    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_TRUE(added.empty());
    // The import still runs even though the folder had to be created.
    EXPECT_TRUE(imported);
}

TEST_F(JobLoadingTest, LoadingGoesOnPastRefusedDamagedAndInvalidFiles)
{
    RecordCollection();
    WriteJob("1 First.quorveljob", JobDocument("Same"));
    // Both files hold "Same". The first in name order is listed, and "2 Second" is refused but
    // must stay on disk.
    const wxString second = WriteJob("2 Second.quorveljob", JobDocument("Same"));
    WriteJob("3 Broken.quorveljob", "<Job>");
    const wxString invalid = WriteJob("4 Invalid.quorveljob", JobDocument("Invalid", "3"));
    WriteJob("5 Last.quorveljob", JobDocument("Last"));
    const std::string invalidBytes = ReadBytes(invalid);

    SettingsFileParser::LoadJobs();

    // Loading continues past the refused, damaged and invalid files to "5 Last".
    EXPECT_EQ((std::vector<wxString>{"Same", "Last"}), TitlesOf(added));
    EXPECT_EQ(std::vector<wxString>{"Invalid"}, edited);
    // The invalid job goes to the editor, which returns false. Its one message box is the only
    // one, and its file keeps its bytes.
    ASSERT_EQ(1u, errors.size()) << "only the job to correct asks the user";
    EXPECT_EQ(invalidBytes, ReadBytes(invalid));
    const std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    EXPECT_TRUE(notified[0].StartsWith("Some job files in \"" + JobsFolder() + "\" were not loaded:\n"))
        << notified[0];
    EXPECT_TRUE(Names(notified[0], "\"2 Second.quorveljob\" holds the job \"Same\" too")) << notified[0];
    EXPECT_TRUE(Names(notified[0], "\"3 Broken.quorveljob\" was damaged and is set aside as \"3 Broken.quorveljob"
                                   ".damaged-"))
        << notified[0];
    EXPECT_TRUE(wxFileExists(second));
}

// A damaged file would be skipped at every start, and a new job of its
// title would write over it.
TEST_F(JobLoadingTest, ADamagedJobFileIsSetAsideAndNamedAtEveryStartWhileItStaysAside)
{
    RecordCollection();
    const std::string broken = "<Job><Basics><Title option=\"Docs\"/>";
    // Padding a valid document with kJobFile spaces makes the file exceed that limit by the
    // document's own length, so it is damaged by size alone.
    const std::string huge = JobDocument("Huge") + std::string(DataFileLimits::kJobFile, ' ');
    WriteJob("Docs.quorveljob", broken);
    WriteJob("Huge.quorveljob", huge);
    WriteJob("Valid.quorveljob", JobDocument("Valid"));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ(std::vector<wxString>{"Valid"}, TitlesOf(added));
    EXPECT_TRUE(errors.empty()) << "no message box at start";
    const std::vector<wxString> docs = JobsFolderFiles("Docs.quorveljob.damaged-*");
    const std::vector<wxString> hugeAside = JobsFolderFiles("Huge.quorveljob.damaged-*");
    ASSERT_EQ(1u, docs.size());
    ASSERT_EQ(1u, hugeAside.size());
    EXPECT_EQ(broken, ReadBytes(docs[0]));
    // EXPECT_TRUE on == keeps a failure from printing both large strings.
    EXPECT_TRUE(huge == ReadBytes(hugeAside[0]));
    // Setting aside renames the file rather than copying it, so its original name is free.
    EXPECT_FALSE(wxFileExists(JobsFolder() + "Docs.quorveljob")) << "the title's file is free again";
    // The part after ".damaged-" is not fixed, so the expected text is built from the names
    // actually found on disk.
    const auto namesBoth = [&](const wxString& text) {
        return Names(text, "\"Docs.quorveljob\" was damaged and is set aside as \"" +
                               docs[0].AfterLast(kPathSeparator) + "\".") &&
               Names(text, "\"Huge.quorveljob\" was damaged and is set aside as \"" +
                               hugeAside[0].AfterLast(kPathSeparator) + "\".");
    };
    std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size()) << "one notification for every file";
    EXPECT_TRUE(namesBoth(notified[0])) << notified[0];

    // The next start names them again, as long as they are kept aside.
    added.clear();
    SettingsFileParser::LoadJobs();
    notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    EXPECT_TRUE(namesBoth(notified[0])) << notified[0];

    // Once the set-aside copies are gone, nothing is named any more and "Valid" still loads.
    ASSERT_TRUE(wxRemoveFile(docs[0]) && wxRemoveFile(hugeAside[0]));
    added.clear();
    SettingsFileParser::LoadJobs();
    EXPECT_TRUE(TakeNotifications().empty());
    EXPECT_EQ(std::vector<wxString>{"Valid"}, TitlesOf(added));
}

// A stray copy beside the real file: edits are saved under the title's own
// file name, which must be the one that counts.
TEST_F(JobLoadingTest, OfTwoFilesOfOneTitleTheOneNamedByTheTitleIsLoadedAndTheOtherNamed)
{
    RecordCollection();
    const wxString copy = WriteJob("Docs copy.quorveljob", JobDocument("Docs", "2", "stray"));
    // "Docs copy.quorveljob" sorts before "Docs.quorveljob", since a space comes before '.', yet
    // the file named by the title is loaded.
    const wxString real = WriteJob("Docs.quorveljob", JobDocument("Docs", "2", "real"));
    // Without a file of the title's own name the first in name order counts,
    // and becomes the title's file.
    const wxString first = WriteJob("A Music.quorveljob", JobDocument("Music", "2", "first"));
    const wxString later = WriteJob("B Music.quorveljob", JobDocument("Music", "2", "later"));
    const std::string copyBytes = ReadBytes(copy);
    const std::string laterBytes = ReadBytes(later);

    // The second start runs on what the first left: "Music.quorveljob" now exists. The same jobs,
    // descriptions and notification lines must come out, and no further file moves.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        added.clear();
        SettingsFileParser::LoadJobs();

        // In name order: "A Music", then "Music" once renamed.
        const std::vector<wxString> order = start == 0 ? std::vector<wxString>{"Music", "Docs"}
                                                       : std::vector<wxString>{"Docs", "Music"};
        ASSERT_EQ(order, TitlesOf(added));
        for (const Job& job : added)
            EXPECT_EQ(job.GetTitle() == "Music" ? "first" : "real", job.GetDescription());
        EXPECT_TRUE(errors.empty()) << "no message box at start";
        const std::vector<wxString> notified = TakeNotifications();
        ASSERT_EQ(1u, notified.size());
        EXPECT_TRUE(Names(notified[0], "\"Docs copy.quorveljob\" holds the job \"Docs\" too, which was loaded from "
                                       "\"Docs.quorveljob\"; it was left as it is."))
            << notified[0];
        EXPECT_TRUE(Names(notified[0], "\"B Music.quorveljob\" holds the job \"Music\" too, which was loaded from "
                                       "\"Music.quorveljob\";"))
            << notified[0];
        EXPECT_EQ(ReadBytes(real), JobDocument("Docs", "2", "real"));
        // "A Music.quorveljob" was renamed, not copied, to "Music.quorveljob".
        EXPECT_FALSE(wxFileExists(first));
        EXPECT_EQ(ReadBytes(JobsFolder() + "Music.quorveljob"), JobDocument("Music", "2", "first"));
        EXPECT_EQ(copyBytes, ReadBytes(copy)) << "left alone";
        EXPECT_EQ(laterBytes, ReadBytes(later));
    }
}

// Delete, Rename and Edit work on the file named by the title: a job listed
// from another file would come back at the next start, or twice.
TEST_F(JobLoadingTest, AJobLoadedFromAnotherFileIsMovedToItsTitlesFileUnlessSomethingLiesThere)
{
    const std::string music = JobDocument("Music", "2", "first");
    const wxString titleFile = JobsFolder() + "Music.quorveljob";
    // Each case puts something at the title's file before loading. `listed` says whether "Music"
    // is listed and moved there. `told` is a text the single notification must hold, or nullptr
    // when the notification is not checked.
    const struct {
        const char* name;
        std::function<void()> before;
        bool listed;
        const char* told;
    } cases[] = {
        {"nothing there", [] {}, true, nullptr},
        {"a damaged file, set aside first", [&] { WriteJob("Music.quorveljob", "<Job>"); }, true,
         "\"Music.quorveljob\" was damaged and is set aside as"},
        {"a folder", [&] { ASSERT_TRUE(wxMkdir(titleFile)); }, false,
         "\"A Music.quorveljob\" holds the job \"Music\" but could not be renamed \"Music.quorveljob\"; it was "
         "left as it is."},
        {"a dangling link", [&] { ASSERT_EQ(0, ::symlink("nowhere", titleFile.fn_str())); }, false,
         "\"A Music.quorveljob\" holds the job \"Music\" but could not be renamed"},
    };
    RecordCollection();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case starts from an emptied Jobs folder, so what an earlier case left cannot
        // interfere.
        quorvel::test::RemoveTree(JobsFolder().ToStdString());
        const wxString first = WriteJob("A Music.quorveljob", music);
        const wxString later = WriteJob("B Music.quorveljob", JobDocument("Music", "2", "later"));
        // A damaged file there is set aside before the move, so the move still happens. A folder
        // or a dangling link blocks the rename, and the job is then not listed at all.
        each.before();
        added.clear();

        SettingsFileParser::LoadJobs();

        // For "nothing there" and the damaged case exactly {"Music"} is listed. For the folder and
        // the link nothing equal to that is listed.
        EXPECT_EQ(each.listed, TitlesOf(added) == std::vector<wxString>{"Music"});
        EXPECT_EQ(each.listed, !wxFileExists(first));
        if (each.listed)
            EXPECT_EQ(music, ReadBytes(titleFile));
        else
            EXPECT_EQ(music, ReadBytes(first));
        EXPECT_TRUE(wxFileExists(later));
        EXPECT_TRUE(errors.empty());
        const std::vector<wxString> notified = TakeNotifications();
        if (each.told) {
            ASSERT_EQ(1u, notified.size());
            EXPECT_TRUE(Names(notified[0], each.told)) << notified[0];
            // "which was loaded from" appears only when the job was listed, in the line about "B
            // Music.quorveljob".
            EXPECT_EQ(each.listed, Names(notified[0], "which was loaded from")) << notified[0];
        }
    }
}

// What a power cut leaves of the Jobs folder is what its last flush to disk
// saw: the files a start moved to their titles' names or set aside stay so.
TEST_F(JobLoadingTest, TheJobFilesAStartMovesOrSetsAsideStaySoAfterAPowerCut)
{
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        // A wildcard pattern, matched with JobsFolderFiles.
        const char* after;  // the name it has after the start, a pattern
    } cases[] = {
        {"a damaged file set aside", "Docs.quorveljob", "<Job><Basics><Title option=\"Docs\"/>",
         "Docs.quorveljob.damaged-*"},
        {"a job moved to its title's file", "A Music.quorveljob", JobDocument("Music"), "Music.quorveljob"},
    };
    RecordCollection();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        quorvel::test::RemoveTree(JobsFolder().ToStdString());
        WriteJob(c.name, c.bytes);
        // Records the flushes to disk made while LoadJobs runs.
        quorvel::test::DiskFlushes flushes;

        SettingsFileParser::LoadJobs();

        // Only the file under its new name is left in the folder.
        EXPECT_EQ(JobsFolderFiles("*"), JobsFolderFiles(c.after));
        EXPECT_EQ(JobsFolderFiles(c.after).size(), 1u);
        // The folder's entries as of its last flush equal its entries now, so the rename or
        // setting aside was flushed.
        EXPECT_EQ(flushes.LastSeenIn(JobsFolder()), quorvel::test::DiskFlushes::EntriesOf(JobsFolder()));
        TakeNotifications();
    }
}

// This test uses the real JobManager. The job is moved to "Music.quorveljob", so deleting it
// removes that file and the next start finds no job file at all.
TEST_F(JobLoadingTest, AJobLoadedFromAnotherFileAndDeletedDoesNotComeBack)
{
    const wxString first = WriteJob("A Music.quorveljob", JobDocument("Music"));

    SettingsFileParser::LoadJobs();

    EXPECT_FALSE(wxFileExists(first));
    EXPECT_TRUE(wxFileExists(JobsFolder() + "Music.quorveljob"));
    ASSERT_EQ(std::vector<wxString>{"Music"}, TitlesOf(JobManager::Instance()->GetJobs()));
    JobManager::Instance()->DeleteJob(-1, JobManager::Instance()->FindJobByTitle("Music"));
    ASSERT_TRUE(JobManager::Instance()->GetJobs().empty());

    SettingsFileParser::LoadJobs();

    EXPECT_TRUE(JobManager::Instance()->GetJobs().empty());
    EXPECT_TRUE(JobsFolderFiles("*").empty());
}

// Saving the job would write over the file that could not be read.
TEST_F(JobLoadingTest, AJobWhoseTitlesFileCannotBeReadIsNotLoadedFromAnotherFile)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    RecordCollection();
    const wxString locked = WriteJob("Docs.quorveljob", JobDocument("Docs", "2", "locked"));
    // The title's file gets mode 0 while lockedScope lives.
    const quorvel::test::ModeScope lockedScope(locked, 0);
    const wxString copy = WriteJob("Docs copy.quorveljob", JobDocument("Docs", "2", "copy"));
    const wxString later = WriteJob("Docs later.quorveljob", JobDocument("Docs", "2", "later"));

    SettingsFileParser::LoadJobs();

    // Neither other file is loaded. Renaming one onto the unreadable title's file is refused, and
    // the third is only named.
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(wxFileExists(locked));
    EXPECT_EQ(JobDocument("Docs", "2", "copy"), ReadBytes(copy));
    EXPECT_EQ(JobDocument("Docs", "2", "later"), ReadBytes(later));
    const std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    // Each file's line in the notification begins with a newline.
    EXPECT_TRUE(Names(notified[0], "\n\"Docs.quorveljob\" could not be read;")) << notified[0];
    EXPECT_TRUE(Names(notified[0], "\n\"Docs copy.quorveljob\" holds the job \"Docs\" but could not be renamed "
                                   "\"Docs.quorveljob\"; it was left as it is."))
        << notified[0];
    EXPECT_TRUE(Names(notified[0], "\n\"Docs later.quorveljob\" holds the job \"Docs\" too; it was left as it is."))
        << notified[0];
}

// The other file's line names the file of a listed job only.
TEST_F(JobLoadingTest, AnotherFileOfAJobSentToTheEditorIsNotSaidToBeLoadedFrom)
{
    RecordCollection();
    // The title's own file is invalid and goes to the editor, which returns false, so no "Same" is
    // listed.
    WriteJob("Same.quorveljob", JobDocument("Same", "3"));
    WriteJob("Same 2.quorveljob", JobDocument("Same"));

    SettingsFileParser::LoadJobs();

    EXPECT_TRUE(added.empty());
    EXPECT_EQ(std::vector<wxString>{"Same"}, edited);
    const std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    // With no job listed, the other file's line ends "too;" and names no file it was loaded from.
    EXPECT_TRUE(Names(notified[0], "\n\"Same 2.quorveljob\" holds the job \"Same\" too; it was left as it is."))
        << notified[0];
}

TEST_F(JobLoadingTest, AJobFileThatCannotBeReadStaysAndIsNamedWithTheOthersInOneNotification)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    RecordCollection();
    const wxString locked = WriteJob("Locked.quorveljob", JobDocument("Locked"));
    // The file gets mode 0 while lockedScope lives, so it cannot be read.
    const quorvel::test::ModeScope lockedScope(locked, 0);
    WriteJob("Broken.quorveljob", "not a job");
    WriteJob("Valid.quorveljob", JobDocument("Valid"));
    const wxString stray = WriteJob("Valid 2.quorveljob", JobDocument("Valid"));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ(std::vector<wxString>{"Valid"}, TitlesOf(added));
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(wxFileExists(locked)) << "left where it is";
    std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    // Three newlines for three reported files. Each file's line starts with one, the first being
    // the newline that ends the header.
    EXPECT_EQ(notified[0].Freq('\n'), 3) << notified[0];
    EXPECT_TRUE(Names(notified[0], "\n\"Locked.quorveljob\" could not be read; it was left where it is.")) << notified[0];
    EXPECT_TRUE(Names(notified[0], "\n\"Broken.quorveljob\" was damaged")) << notified[0];
    EXPECT_TRUE(Names(notified[0], "\n\"Valid 2.quorveljob\" holds the job \"Valid\" too")) << notified[0];
    EXPECT_TRUE(wxFileExists(stray));

    // Cleared so listedJobs does not report "Valid" from the first start; the unreadable file is
    // named again.
    added.clear();
    SettingsFileParser::LoadJobs();
    notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size()) << "named at every start";
    EXPECT_TRUE(Names(notified[0], "\"Locked.quorveljob\" could not be read")) << notified[0];
}

TEST_F(JobLoadingTest, AJobsFolderThatCannotBeListedIsNamed)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    RecordCollection();
    WriteJob("Valid.quorveljob", JobDocument("Valid"));
    const wxString folder = JobsFolder();
    {
        // Mode 0300 keeps write and search permission on the folder but removes read, so it cannot
        // be listed. The scope lasts only around LoadJobs.
        const quorvel::test::ModeScope unlistable(folder, 0300);
        SettingsFileParser::LoadJobs();
    }

    EXPECT_TRUE(added.empty());
    const std::vector<wxString> notified = TakeNotifications();
    ASSERT_EQ(1u, notified.size());
    // With the folder unreadable, the notification is exactly the header plus one line about the
    // folder.
    EXPECT_EQ(notified[0], "Some job files in \"" + folder + "\" were not loaded:\nThe folder could not be read.");
}

// ---- With the program's own job collection ----

TEST_F(JobLoadingTest, JobsAreListedInTheJobManagerInFileOrder)
{
    WriteJob("Beta.quorveljob", JobDocument("Beta"));
    WriteJob("Alpha.quorveljob", JobDocument("Alpha"));

    SettingsFileParser::LoadJobs();

    const std::vector<Job> jobs = JobManager::Instance()->GetJobs();
    EXPECT_EQ((std::vector<wxString>{"Alpha", "Beta"}), TitlesOf(jobs));
    // Jobs loaded from files are listed disabled.
    for (const Job& job : jobs)
        EXPECT_EQ(JobStatusDisabled, job.GetStatus()) << job.GetTitle();
}

// Job files written before titles had to differ in more than case: each
// job is loaded into the job list and keeps its title and its own file when
// it is saved again.
TEST_F(JobLoadingTest, JobsStoredWithTitlesThatDifferOnlyInCaseAreLoadedAndSavedEachToItsFile)
{
    // Messages are installed for this test alone, since it skips RecordCollection.
    const Installed<UserMessages> told(messages);
    WriteJob("Photos.quorveljob", JobDocument("Photos", "2", "upper"));
    WriteJob("photos.quorveljob", JobDocument("photos", "2", "lower"));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ((std::vector<wxString>{"Photos", "photos"}), TitlesOf(JobManager::Instance()->GetJobs()));
    EXPECT_TRUE(TakeNotifications().empty()) << "both loaded";
    for (const char* title : {"Photos", "photos"}) {
        SCOPED_TRACE(title);
        Job job = JobManager::Instance()->FindJobByTitle(title);
        // Saving each job under its own title must succeed and leave the title unchanged. The two
        // saves must not fold into one file.
        EXPECT_TRUE(JobManager::Instance()->ReplaceJob(job, title));
        EXPECT_EQ(job.GetTitle(), title);
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(JobsFolderFiles("*.quorveljob").size(), 2u);
    Job reread;
    // "photos.quorveljob" still holds the lower-case job after "Photos" was saved.
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobsFolder() + "photos.quorveljob", reread));
    EXPECT_EQ(reread.GetDescription(), "lower");
}

TEST_F(JobLoadingTest, WithoutAJobEditorAnInvalidFileIsToldAndLeftAlone)
{
    quorvel::test::RecordingErrors recorded;
    // The real collection has no editor, so the invalid job is only told with one message box.
    Installed<UserMessages> installed(recorded);
    const wxString invalid = WriteJob("Invalid.quorveljob", JobDocument("Invalid", "3"));
    const std::string before = ReadBytes(invalid);
    WriteJob("Valid.quorveljob", JobDocument("Valid"));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ(std::vector<wxString>{"Valid"}, TitlesOf(JobManager::Instance()->GetJobs()));
    ASSERT_EQ(1u, recorded.shown.size());
    EXPECT_TRUE(recorded.shown[0].StartsWith("It appears that the job: \"Invalid\" holds invalid values."));
    EXPECT_EQ(before, ReadBytes(invalid));
}

TEST_F(JobLoadingTest, SaveAllJobFilesWritesTheListedJobs)
{
    WriteJob("Alpha.quorveljob", JobDocument("Alpha"));
    SettingsFileParser::LoadJobs();
    // The file is removed while the job stays listed, so only SaveAllJobFiles can bring it back.
    ASSERT_TRUE(SettingsFileParser::DeleteJobFile(JobManager::Instance()->FindJobByTitle("Alpha")));

    EXPECT_TRUE(SettingsFileParser::SaveAllJobFiles());

    Job written;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobsFolder() + "Alpha.quorveljob", written));
    EXPECT_EQ("Alpha", written.GetTitle());
    // The rewritten file is read back with the data type the job was loaded with.
    EXPECT_EQ(JobDataOther, written.GetDataType());
}

// A save of a job file cut off leaves its new file beside it; once the job
// is retitled no save writes that name again. Loading the jobs, and saving
// any job, removes what saves of job files left, and nothing else.
TEST_F(JobLoadingTest, WhatSavesOfJobFilesLeftGoesWhenTheJobsAreLoadedOrAJobIsSaved)
{
    const struct {
        const char* what;
        std::function<void()> touch;
    } ways[] = {
        {"loaded", [] { SettingsFileParser::LoadJobs(); }},
        {"a job saved",
         [] {
             Job job;
             ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobsFolder() + "Alpha.quorveljob", job));
             ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        RemoveTree(JobsFolder().ToStdString());
        WriteJob("Alpha.quorveljob", JobDocument("Alpha"));
        // A file name with ".new-" and a suffix beside it, as a cut-off save leaves. This one
        // belongs to a title no job has any more.
        const wxString retitled = WriteJob("Old title.quorveljob.new-Ab12Cd", JobDocument("Old title"));
        const wxString alphas = WriteJob("Alpha.quorveljob.new-XyZ789", JobDocument("Alpha"));
        // Kept: a suffix one character shorter than the removed ones, and a ".new-" file whose
        // base name is not a job file's.
        const std::vector<wxString> kept = {
            WriteJob("Old title.quorveljob.new-Ab12C", JobDocument("Old title")),
            WriteJob("notes.txt.new-Ab12Cd", "the user's"),
        };

        // Either loading the jobs or saving one job must do the same cleanup.
        way.touch();

        EXPECT_FALSE(wxFileExists(retitled));
        EXPECT_FALSE(wxFileExists(alphas));
        for (const wxString& path : kept)
            EXPECT_TRUE(wxFileExists(path)) << path;
        EXPECT_TRUE(wxFileExists(JobsFolder() + "Alpha.quorveljob"));
        // The "loaded" way lists Alpha in JobManager; it is deleted so the next way starts with no
        // jobs listed.
        for (const Job& job : JobManager::Instance()->GetJobs())
            JobManager::Instance()->DeleteJob(-1, job);
    }
}

}  // namespace
