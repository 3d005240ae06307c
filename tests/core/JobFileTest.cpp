/*
 * Tests how jobs are written to and read from their files, with SettingsFileParser's job
 * collection and user messages replaced by recorders. The fixture's steps return the listed jobs,
 * record and list each added job, record each job sent to the editor and answer with a settable
 * editor; a message sink records each error shown, and TearDown restores both in reverse order.
 * Tests cover round trips and the exact layout, refusals when text or the file system stands in
 * the way, the reader's rules, damaged or oversized files set aside, titles already taken, and
 * invalid jobs that open the editor and are rewritten, moved or left untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/sstream.h>
#include <wx/xml/xml.h>

#include "core/DataFileLimits.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "platform/FileEntries.h"
#include "support/FullJob.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"
#include "platform/ExactFileNames.h"

using quorvel::test::ExpectSameFileFields;
using quorvel::test::FullJob;
using quorvel::test::MakePart;
using quorvel::test::MakeSchedule;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

// Caption expected with every invalid-values message.
const char kInvalidValuesCaption[] = "Error: Missing or incomplete job information.";

// Builds the whole invalid-values text for a title, so tests compare the complete message.
wxString InvalidValuesText(const wxString& title)
{
    return wxString::Format("It appears that the job: \"%s\" holds invalid values.\n"
                            "It may simply also be a job created with an older version of Quorvel.\n"
                            "An edit dialog will pop up to help you correct the issue.",
                            title);
}

// The children of a "Job" element read from `fragment`.
Job JobFromFragment(const std::string& fragment)
{
    // The EXPECT reports a fragment that does not parse; a job left at its defaults is returned
    // when there is no root.
    wxXmlDocument document;
    wxStringInputStream stream(wxString::FromUTF8("<Job>" + fragment + "</Job>"));
    EXPECT_TRUE(document.Load(stream)) << fragment;
    Job job;
    if (document.GetRoot())
        SettingsFileParser::XmlToJob(document.GetRoot()->GetChildren(), job);
    return job;
}

// A Basics element with a title, absolute source and destination, data type 1 and mode 2, enough
// to load; more comes last, and since a later element of the same name wins, Basics("A",
// "<JobDataType option=\"3\"/>") ends with data type 3.
std::string Basics(const std::string& title, const std::string& more = "")
{
    return "<Basics><Title option=\"" + title +
           "\"/><JobFolder option=\"/home/user/files/\"/><BackupLocation option=\"/media/backup/\"/>"
           "<JobDataType option=\"1\"/>"
           "<FileComparisonMode option=\"2\"/>" + more + "</Basics>";
}

// Whole file text: the declaration, then the children inside a Job root.
std::string JobDocument(const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job>" + children + "</Job>\n";
}

// Records what the job-file code asks of the job collection and the user.
class JobFileTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        SettingsFileParser::JobCollectionSteps steps;
        // Returns the current listed vector, so a test changes the collection just by editing that
        // field.
        steps.listedJobs = [this] { return listed; };
        // Records the job and lists it too, so a title loaded once counts as taken for later
        // loads; it always succeeds.
        steps.addJob = [this](Job& job) {
            added.push_back(job);
            listed.push_back(job);
            return true;
        };
        // Records the job as it reached the editor, then returns the editor's answer; the editor
        // may also change the job.
        steps.editJob = [this](Job& job) {
            edited.push_back(job);
            return editor(job);
        };
        // The steps in force are kept so TearDown can put them back.
        previousSteps = SettingsFileParser::ReplaceJobCollectionSteps(steps);
        messagesInstalled = Installed<UserMessages>(messages);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp.
        messagesInstalled.Uninstall();
        SettingsFileParser::ReplaceJobCollectionSteps(previousSteps);
        TempDirTest::TearDown();
    }

    // JobsFolder() ends with a separator, so a name is appended directly.
    wxString JobFile(const wxString& name) const { return JobsFolder() + name; }

    // Writes a complete job document under the given name in the jobs folder and returns its path.
    wxString WriteJobFile(const wxString& name, const std::string& children) const
    {
        const wxString path = JobFile(name);
        WriteBytes(path, JobDocument(children));
        return path;
    }

    std::vector<Job> listed;
    std::vector<Job> added;
    std::vector<Job> edited;
    // Each error shown, as its text and its caption.
    std::vector<std::pair<wxString, wxString>> errors;
    // The job editor's answer; cancels unless a test says otherwise.
    std::function<bool(Job&)> editor = [](Job&) { return false; };

private:
    SettingsFileParser::JobCollectionSteps previousSteps;

    // The messages shown to the user, with their captions.
    struct Messages : UserMessages {
        // Binds to errors, which is declared earlier in the class and so already constructed when
        // messages is built.
        explicit Messages(std::vector<std::pair<wxString, wxString>>& shown) : shown(shown) {}
        // Records the error instead of showing it.
        void ShowError(const wxString& text, const wxString& caption) override { shown.emplace_back(text, caption); }
        std::vector<std::pair<wxString, wxString>>& shown;
    } messages{errors};
    // Makes messages the UserMessages in force; uninstalled first in TearDown.
    Installed<UserMessages> messagesInstalled;
};

// ---- Writing and reading back ----

TEST_F(JobFileTest, JobReadBackIsEqualFieldForField)
{
    Job job = FullJob();
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    // The file is named after the title with the ".quorveljob" extension.
    const wxString path = JobFile(job.GetTitle() + ".quorveljob");
    ASSERT_TRUE(wxFileExists(path));

    // Loading hands the job to addJob, so the copy read back is found in added.
    ASSERT_TRUE(SettingsFileParser::LoadJobFromFile(path));
    ASSERT_EQ(1u, added.size());
    const Job& loaded = added[0];
    ExpectSameFileFields(job, loaded);
    EXPECT_EQ("/home/user/Photos/", loaded.GetSource());
    // The status is not in the file but derived on load: here JobStatusScheduled, while the next
    // test, with every schedule disabled, gets JobStatusDisabled.
    EXPECT_EQ(JobStatusScheduled, loaded.GetStatus());
    EXPECT_TRUE(errors.empty());
    // A valid job shows no message and never opens the editor.
    EXPECT_TRUE(edited.empty());
}

// Folders and files whose names are any bytes (not UTF-8, control
// characters) are written in a form XML holds and read back exactly.
TEST_F(JobFileTest, FoldersOfAnyNameAreReadBackWithTheirExactBytes)
{
    Job job = FullJob();
    // NameOfBytes turns raw bytes that are not valid UTF-8 into a name, and BytesOfName gives them
    // back, so the checks below compare bytes.
    job.SetSource(platform::NameOfBytes("/home/user/Fotos d\xE9t\xE9/"));
    // A newline, byte 1 and a tab inside a path must survive as well.
    job.SetDestination(platform::NameOfBytes("/media/disk\n\x01\t41/"));
    job.GetExcludedFiles() = {platform::NameOfBytes("/home/user/Fotos d\xE9t\xE9/caf\xE9.tmp")};
    job.GetExcludedFolders() = {platform::NameOfBytes("/home/user/Fotos d\xE9t\xE9/\xFF cache/")};
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    ASSERT_TRUE(SettingsFileParser::LoadJobFromFile(JobFile(job.GetTitle() + ".quorveljob")));
    ASSERT_EQ(1u, added.size());
    const Job& loaded = added[0];
    EXPECT_EQ(platform::BytesOfName(loaded.GetSource()), "/home/user/Fotos d\xE9t\xE9/");
    EXPECT_EQ(platform::BytesOfName(loaded.GetDestination()), "/media/disk\n\x01\t41/");
    EXPECT_EQ(loaded.GetExcludedFiles(), job.GetExcludedFiles());
    EXPECT_EQ(loaded.GetExcludedFolders(), job.GetExcludedFolders());
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobFileTest, JobWithoutEnabledScheduleIsListedAsDisabled)
{
    Job job = FullJob();
    // With no schedule enabled, the job reads back as disabled.
    for (Schedule& schedule : job.GetSchedules())
        schedule.SetEnabled(false);
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));

    ASSERT_TRUE(SettingsFileParser::LoadJobFromFile(SettingsFileParser::JobFilePath(job.GetTitle())));
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(JobStatusDisabled, added[0].GetStatus());
}

TEST_F(JobFileTest, WrittenDocumentHasTheFileLayout)
{
    Job job;
    job.SetTitle("Docs");
    // The source has no trailing separator; the file holds it with one.
    job.SetSource("/home/u/Docs");
    job.SetDestination("/mnt/b/");
    job.SetDataType(JobDataDocuments);
    job.SetComparisonMode(ComparisonCrc32Checksum);
    job.SetExcludedFileFilter(".tmp");
    job.AddExcludedFolder("/home/u/Docs/cache/");
    job.AddPostBackupAction("action: shutdown");
    Schedule schedule = MakeSchedule("Nightly", "d", true);
    // The six flags map, in order, to Enabled, DailyBackupOption, WeeklyBackupOption,
    // CertainDaysBackupOption, OnceDailyFrequency and IntervalsFrequency, then start time,
    // interval and chosen days, as the expected Full element shows.
    schedule.full = MakePart(true, true, false, false, true, false, {2, 30, 0}, {0, 0, 0}, {"Sunday", "Monday"});
    // Parts with every flag off still write all their elements, as zeros with an empty JobDays.
    schedule.incremental = MakePart(false, false, false, false, false, false, {0, 0, 0}, {0, 0, 0}, {});
    schedule.differential = MakePart(false, false, false, false, false, false, {0, 0, 0}, {0, 0, 0}, {});
    job.AddSchedule(schedule);

    const wxString path = PathOf("Docs.quorveljob");
    ASSERT_TRUE(SettingsFileParser::SaveJobDocument(job, path));

    // Starts with a newline so its elements follow the part's opening tag on lines of their own.
    const std::string disabledPart = R"(
        <Enabled option="0"/>
        <Hour option="0"/>
        <Minute option="0"/>
        <Second option="0"/>
        <IntervalHour option="0"/>
        <IntervalMinute option="0"/>
        <IntervalSecond option="0"/>
        <DailyBackupOption option="0"/>
        <WeeklyBackupOption option="0"/>
        <CertainDaysBackupOption option="0"/>
        <OnceDailyFrequency option="0"/>
        <IntervalsFrequency option="0"/>
        <JobDays/>
)";
    // The compression level never set is written as 5, an empty description and include filter are
    // written, empty lists close themselves, list children are numbered from 1, and days appear as
    // attributes in the order chosen.
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<Job>
  <Basics>
    <Title option="Docs"/>
    <Description option=""/>
    <JobFolder option="/home/u/Docs/"/>
    <BackupLocation option="/mnt/b/"/>
    <ArchiveCompressionLevel option="5"/>
    <JobDataType option="1"/>
    <UseVss option="0"/>
    <FileComparisonMode option="2"/>
  </Basics>
  <Schedules>
    <Schedule option="Nightly">
      <Basic>
        <Description option="d"/>
        <Enabled option="1"/>
      </Basic>
      <Full>
        <Enabled option="1"/>
        <Hour option="2"/>
        <Minute option="30"/>
        <Second option="0"/>
        <IntervalHour option="0"/>
        <IntervalMinute option="0"/>
        <IntervalSecond option="0"/>
        <DailyBackupOption option="1"/>
        <WeeklyBackupOption option="0"/>
        <CertainDaysBackupOption option="0"/>
        <OnceDailyFrequency option="1"/>
        <IntervalsFrequency option="0"/>
        <JobDays Sunday="1" Monday="1"/>
      </Full>
      <Incremental>)" + disabledPart +
                                 R"(      </Incremental>
      <Differential>)" + disabledPart +
                                 R"(      </Differential>
    </Schedule>
  </Schedules>
  <IncludedFileFilter option=""/>
  <ExcludedFileFilter option=".tmp"/>
  <ExcludedFiles/>
  <ExcludedFolders>
    <Folder1 option="/home/u/Docs/cache/"/>
  </ExcludedFolders>
  <PreBackupActions/>
  <PostBackupActions>
    <PostBackupAction1 option="action: shutdown"/>
  </PostBackupActions>
</Job>
)";
    // Compared byte for byte, so any change of order, indentation or quoting fails.
    EXPECT_EQ(expected, ReadBytes(path));
}

TEST_F(JobFileTest, DayChosenTwiceIsWrittenOnceAndFileStaysReadable)
{
    Job job = FullJob();
    // Monday is chosen twice.
    job.GetSchedules()[0].full.jobDays = {"Monday", "Monday", "Friday"};
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));

    Job loaded;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath(job.GetTitle()), loaded));
    // Written once, the file parses and Monday comes back once, ahead of Friday.
    EXPECT_EQ((std::vector<wxString>{"Monday", "Friday"}), loaded.GetSchedules()[0].full.jobDays);
}

TEST_F(JobFileTest, TextThatCannotBeReadBackIsNotWritten)
{
    Job job = FullJob();
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    const wxString path = SettingsFileParser::JobFilePath(job.GetTitle());
    // The file as last saved, to show that a refused save leaves it alone.
    const std::string before = ReadBytes(path);

    job.SetDescription(wxString("bell ") + wxUniChar(7));
    wxString why;
    // The save fails, and why names the file and what XML cannot hold.
    EXPECT_FALSE(SettingsFileParser::SaveJobFile(job, &why));
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(why, "cannot write " + path + ": it would hold a character that XML cannot hold");
}

// What the user is told of a job file that was not written or deleted
// names the file and the reason.
TEST_F(JobFileTest, AFileNotWrittenOrDeletedInALockedFolderSaysWhichAndWhy)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    Job kept = FullJob();
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(kept));
    const wxString keptPath = SettingsFileParser::JobFilePath(kept.GetTitle());
    const wxString folder = JobsFolder();
    // 0500 leaves the jobs folder readable but not writable, so no file can be created in it or
    // removed from it.
    ASSERT_EQ(0, ::chmod(folder.fn_str(), 0500));
    Job fresh = FullJob();
    fresh.SetTitle("Fresh");

    wxString notWritten;
    wxString notDeleted;
    const bool written = SettingsFileParser::SaveJobFile(fresh, &notWritten);
    const bool deleted = SettingsFileParser::DeleteJobFile(kept, &notDeleted);
    // Write access returns before any check, so a failed expectation cannot leave the fixture's
    // folder locked.
    ASSERT_EQ(0, ::chmod(folder.fn_str(), 0700));

    EXPECT_FALSE(written);
    // The reason names the intended path and the system's text.
    EXPECT_EQ(notWritten, "cannot create a file beside " + folder + "Fresh.quorveljob: Permission denied");
    EXPECT_FALSE(deleted);
    EXPECT_EQ(notDeleted, "cannot remove " + keptPath + ": Permission denied");
    // The kept job's file survives the refused delete.
    EXPECT_TRUE(wxFileExists(keptPath));
}

TEST_F(JobFileTest, AnythingWhereAJobFileGoesIsThere)
{
    // An empty file, a folder and a link to a missing target each sit under a job file name.
    WriteBytes(JobFile("File.quorveljob"), "");
    ASSERT_TRUE(wxMkdir(JobFile("Folder.quorveljob")));
    ASSERT_EQ(0, ::symlink("nowhere", JobFile("Dangling.quorveljob").fn_str()));
    for (const char* title : {"File", "Folder", "Dangling"})
        EXPECT_TRUE(SettingsFileParser::JobFileExists(title)) << title;
    for (const char* title : {"Missing", "", "a/b", ".."})
        EXPECT_FALSE(SettingsFileParser::JobFileExists(title)) << title;
}

TEST_F(JobFileTest, FailedWriteReportsFailure)
{
    Job job = FullJob();
    job.SetTitle("Blocked");
    // A folder where the file should go cannot be replaced by a file, even
    // by root.
    ASSERT_TRUE(wxMkdir(JobFile("Blocked.quorveljob")));
    // The folder holds a file, so it cannot be replaced and that file must come through untouched.
    WriteBytes(JobFile("Blocked.quorveljob/keep"), "x");
    EXPECT_FALSE(SettingsFileParser::SaveJobFile(job));
    EXPECT_EQ("x", ReadBytes(JobFile("Blocked.quorveljob/keep")));
}

TEST_F(JobFileTest, TitlesThatCannotNameAFileNeverBecomePaths)
{
    // A file one level above the jobs folder that "../Outside" would reach.
    const wxString outside = ParentFolder(JobsFolder().Left(JobsFolder().length() - 1)) + "Outside.quorveljob";
    WriteBytes(outside, "keep");

    // Empty, ".", "..", a path that climbs out, a separator and a colon: none of these titles may
    // become a path.
    for (const wxString& title : {wxString(), wxString("."), wxString(".."), wxString("../Outside"),
                                  wxString("a/b"), wxString("a:b")}) {
        SCOPED_TRACE(title.utf8_string());
        Job job = FullJob();
        job.SetTitle(title);
        // JobFilePath returns empty for each, so saving and deleting both fail.
        EXPECT_TRUE(SettingsFileParser::JobFilePath(title).empty());
        EXPECT_FALSE(SettingsFileParser::SaveJobFile(job));
        EXPECT_FALSE(SettingsFileParser::DeleteJobFile(job));
    }
    // The file outside is untouched, and nothing was created in the jobs folder.
    EXPECT_EQ("keep", ReadBytes(outside));
    EXPECT_TRUE(platform::ListFolder(JobsFolder()).names.empty());
}

TEST_F(JobFileTest, DeleteJobFileRemovesTheFileAndToleratesItsAbsence)
{
    Job job = FullJob();
    ASSERT_TRUE(SettingsFileParser::SaveJobFile(job));
    const wxString path = SettingsFileParser::JobFilePath(job.GetTitle());
    ASSERT_TRUE(wxFileExists(path));

    EXPECT_TRUE(SettingsFileParser::DeleteJobFile(job));
    EXPECT_FALSE(wxFileExists(path));
    // Deleting again, with the file gone, still succeeds.
    EXPECT_TRUE(SettingsFileParser::DeleteJobFile(job));
}

TEST_F(JobFileTest, SaveAllJobFilesWritesEveryListedJob)
{
    Job first = FullJob();
    first.SetTitle("First");
    Job second;
    second.SetTitle("Second");
    // A sparse job with only title, type and mode set, to show a minimal job also reads back field
    // for field.
    second.SetDataType(JobDataOther);
    second.SetComparisonMode(ComparisonByteByByte);
    listed = {first, second};

    EXPECT_TRUE(SettingsFileParser::SaveAllJobFiles());
    for (const Job& job : listed) {
        Job loaded;
        ASSERT_TRUE(SettingsFileParser::ReadJobFile(SettingsFileParser::JobFilePath(job.GetTitle()), loaded));
        ExpectSameFileFields(job, loaded);
    }
}

TEST_F(JobFileTest, SaveAllJobFilesReportsAJobThatWasNotWritten)
{
    Job good = FullJob();
    good.SetTitle("Good");
    Job bad = FullJob();
    bad.SetTitle("a/b");
    // The bad title comes first, so the result shows that one failure does not stop the jobs after
    // it.
    listed = {bad, good};

    // The overall result is false, yet "Good" is still written.
    EXPECT_FALSE(SettingsFileParser::SaveAllJobFiles());
    EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath("Good")));
}

// ---- The reader's rules ----

struct FragmentCase {
    // name labels the trace, fragment holds the children of Job, and check inspects the job read
    // from it.
    const char* name;
    std::string fragment;
    std::function<void(const Job&)> check;
};

TEST(JobFileReader, ReadsOddValuesByItsRules)
{
    const std::vector<FragmentCase> cases = {
        {"numbered lists skip a child out of sequence",
         "<ExcludedFiles><File1 option=\"a\"/><File3 option=\"c\"/></ExcludedFiles>"
         "<ExcludedFolders><Folder1 option=\"f\"/><Other option=\"x\"/><Folder3 option=\"g\"/></ExcludedFolders>",
         [](const Job& job) {
             // File3 is the second child of its list and is dropped; Folder3 is the third, after
             // the unrelated Other, and is kept, so a child's number must match its place.
             EXPECT_EQ(std::vector<wxString>{"a"}, job.GetExcludedFiles());
             EXPECT_EQ((std::vector<wxString>{"f", "g"}), job.GetExcludedFolders());
         }},
        {"actions and a repeated list add up; equal texts are listed once",
         "<PreBackupActions><PreBackupAction1 option=\"action: logoff\"/></PreBackupActions>"
         "<PostBackupActions><PostBackupAction1 option=\"p\"/><PostBackupAction2 option=\"p\"/></PostBackupActions>"
         "<PostBackupActions><PostBackupAction1 option=\"q\"/></PostBackupActions>",
         [](const Job& job) {
             EXPECT_EQ(std::vector<wxString>{"action: logoff"}, job.GetPreBackupActions());
             // "p" twice gives one entry, and the second PostBackupActions list adds "q" after it.
             EXPECT_EQ((std::vector<wxString>{"p", "q"}), job.GetPostBackupActions());
         }},
        {"compression level 12 becomes 5",
         Basics("T", "<ArchiveCompressionLevel option=\"12\"/>"),
         [](const Job& job) { EXPECT_EQ(5, job.GetCompressionLevel()); }},
        {"compression level 0 becomes 5",
         Basics("T", "<ArchiveCompressionLevel option=\"0\"/>"),
         [](const Job& job) { EXPECT_EQ(5, job.GetCompressionLevel()); }},
        {"compression level that is no number becomes 5",
         Basics("T", "<ArchiveCompressionLevel option=\"high\"/>"),
         [](const Job& job) { EXPECT_EQ(5, job.GetCompressionLevel()); }},
        {"compression level 9 is kept",
         Basics("T", "<ArchiveCompressionLevel option=\"9\"/>"),
         [](const Job& job) { EXPECT_EQ(9, job.GetCompressionLevel()); }},
        {"UseVss yes is true",
         Basics("T", "<UseVss option=\"yes\"/>"),
         [](const Job& job) { EXPECT_TRUE(job.GetUseVss()); }},
        {"UseVss 0 is false",
         Basics("T", "<UseVss option=\"0\"/>"),
         [](const Job& job) { EXPECT_FALSE(job.GetUseVss()); }},
        {"UseVss empty or without option is false",
         "<Basics><UseVss option=\"yes\"/><UseVss option=\"\"/></Basics><Basics><UseVss/></Basics>",
         [](const Job& job) { EXPECT_FALSE(job.GetUseVss()); }},
        {"data type and mode outside their tables are kept as read",
         "<Basics><JobDataType option=\"7\"/><FileComparisonMode option=\"-1\"/></Basics>",
         [](const Job& job) {
             // The reader keeps such values; loading refuses them later, as the invalid-values
             // cases with data type 3 and mode 7 show.
             EXPECT_EQ(7, job.GetDataType());
             EXPECT_EQ(-1, job.GetComparisonMode());
         }},
        {"missing data type and mode stay unset",
         "<Basics><Title option=\"T\"/></Basics>",
         [](const Job& job) {
             // With no element the fields stay unset, which loading treats as invalid values.
             EXPECT_EQ(JobDataUnset, job.GetDataType());
             EXPECT_EQ(ComparisonUnset, job.GetComparisonMode());
         }},
        {"an empty title is not taken; an empty description is",
         "<Basics><Title option=\"Kept\"/><Description option=\"x\"/></Basics>"
         "<Basics><Title option=\"\"/><Description option=\"\"/></Basics>",
         [](const Job& job) {
             // The empty title in the second Basics does not replace "Kept", while the empty
             // description does replace "x".
             EXPECT_EQ("Kept", job.GetTitle());
             EXPECT_EQ("", job.GetDescription());
         }},
        {"folders are taken as written and read with a trailing separator",
         "<Basics><JobFolder option=\"/src\"/><BackupLocation option=\"/dst/\"/></Basics>",
         [](const Job& job) {
             // "/src" gains a separator and "/dst/" keeps its single one.
             EXPECT_EQ(wxString("/src") + kPathSeparator, job.GetSource());
             EXPECT_EQ(wxString("/dst") + kPathSeparator, job.GetDestination());
         }},
        {"chosen days come back Monday to Sunday; false and unknown ones are dropped",
         "<Schedules><Schedule option=\"S\"><Full>"
         "<JobDays Sunday=\"1\" Monday=\"1\" Friday=\"0\" Saturday=\"\" Funday=\"1\"/>"
         "</Full></Schedule></Schedules>",
         [](const Job& job) {
             ASSERT_EQ(1u, job.GetSchedules().size());
             // Monday comes before Sunday though Sunday is written first; Friday "0", Saturday ""
             // and the unknown Funday are dropped.
             EXPECT_EQ((std::vector<wxString>{"Monday", "Sunday"}), job.GetSchedules()[0].full.jobDays);
         }},
        {"two equal schedules give one; a child of any name is a schedule",
         "<Schedules><Schedule option=\"A\"><Full><Hour option=\"1\"/></Full></Schedule>"
         "<Schedule option=\"A\"><Full><Hour option=\"1\"/></Full></Schedule>"
         "<Plan option=\"B\"><Basic><Description option=\"d\"/><Enabled option=\"1\"/></Basic></Plan>"
         "</Schedules>",
         [](const Job& job) {
             // The two "A" schedules are equal and merge into one, and Plan is read as a schedule
             // despite its name.
             ASSERT_EQ(2u, job.GetSchedules().size());
             EXPECT_EQ("A", job.GetSchedules()[0].GetTitle());
             EXPECT_EQ("B", job.GetSchedules()[1].GetTitle());
             EXPECT_EQ("d", job.GetSchedules()[1].GetDescription());
             EXPECT_TRUE(job.GetSchedules()[1].enabled);
             // B is enabled, so the job is not disabled.
             EXPECT_FALSE(job.IsDisabled());
         }},
        {"each part reads its own element; times out of range are kept as read",
         "<Schedules><Schedule><Differential><Hour option=\"25\"/><Minute option=\"-3\"/>"
         "<Second option=\"61\"/><IntervalHour option=\"4\"/><IntervalMinute option=\"5\"/>"
         "<IntervalSecond option=\"6\"/><CertainDaysBackupOption option=\"1\"/>"
         "<IntervalsFrequency option=\"1\"/><Enabled option=\"1\"/></Differential></Schedule></Schedules>",
         [](const Job& job) {
             ASSERT_EQ(1u, job.GetSchedules().size());
             const Schedule& schedule = job.GetSchedules()[0];
             // With no option attribute the schedule's title is empty.
             EXPECT_EQ("", schedule.GetTitle());
             const SchedulePart& part = schedule.differential;
             // 25, -3 and 61 are kept as read; on load, numbers such as hour 24 or second -1 make
             // the job invalid.
             EXPECT_EQ((TimeOfDay{25, -3, 61}), part.startTime);
             EXPECT_EQ((TimeOfDay{4, 5, 6}), part.interval);
             EXPECT_TRUE(part.enabled && part.certainDays && part.intervals);
             EXPECT_FALSE(part.daily || part.weekly || part.onceDaily);
             // The parts absent from the fragment stay disabled.
             EXPECT_FALSE(schedule.full.enabled || schedule.incremental.enabled);
         }},
        {"unknown elements, comments and wrong case are ignored",
         "<!-- a note --><Extra option=\"x\"/><includedfilefilter option=\".a\"/>"
         "<IncludedFileFilter option=\".b\"/><ExcludedFiles><!-- c --><File1 option=\"f\"/></ExcludedFiles>",
         [](const Job& job) {
             // Only the exactly cased IncludedFileFilter is read, and the comment before File1
             // does not stop the list.
             EXPECT_EQ(".b", job.GetIncludedFileFilter());
             EXPECT_EQ(std::vector<wxString>{"f"}, job.GetExcludedFiles());
         }},
        {"an empty list element gives an empty list",
         "<ExcludedFiles/><ExcludedFolders></ExcludedFolders>",
         [](const Job& job) {
             EXPECT_TRUE(job.GetExcludedFiles().empty());
             EXPECT_TRUE(job.GetExcludedFolders().empty());
         }},
    };
    for (const FragmentCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Each case reads a fresh job from its own fragment.
        entry.check(JobFromFragment(entry.fragment));
    }
}

TEST_F(JobFileTest, ManySchedulesAndTextsAreAllKeptAndOnlyExactRepeatsDropped)
{
    // Written as they are, repeats included; read back, every first one
    // stays in its place.
    Job written = FullJob();
    written.SetTitle("Many");
    std::vector<Schedule>& schedules = written.GetSchedules();
    // 3000 schedules, each a copy of one of the first two with its own title and minute, so no two
    // are equal.
    for (int number = 0; number < 3000; ++number) {
        Schedule schedule = schedules[number % 2];
        schedule.SetTitle(wxString::Format("Schedule %d", number));
        schedule.full.SetMinute(number % 60);
        schedules.push_back(schedule);
    }
    std::vector<wxString>& files = written.GetExcludedFiles();
    for (int number = 0; number < 3000; ++number)
        files.push_back(wxString::Format("/home/user/Photos/%d.jpg", number));
    // expected is taken before any repeat is added, so it is exactly what the reader must return.
    Job expected = written;
    // Every third schedule and file, 1000 of each, is appended again.
    for (size_t number = 0; number < 3000; number += 3) {
        schedules.push_back(schedules[number]);
        files.push_back(files[number]);
    }
    // One more repeat of the first entry goes in second place, ahead of every other entry.
    schedules.insert(schedules.begin() + 1, schedules[0]);
    files.insert(files.begin() + 1, files[0]);
    const wxString path = JobFile("Many.quorveljob");
    // SaveJobDocument writes the repeats as they are.
    ASSERT_TRUE(SettingsFileParser::SaveJobDocument(written, path));

    Job read;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(path, read));

    // Dropping exact repeats and keeping first positions must give back expected.
    ExpectSameFileFields(expected, read);
}

TEST_F(JobFileTest, AJobFileFarLargerThanAnyJobFileIsKeptAsideUnread)
{
    // A valid document followed by kJobFile spaces, beyond the limit on a job file's size.
    const std::string huge = JobDocument(Basics("Huge")) + std::string(DataFileLimits::kJobFile, ' ');
    const wxString path = JobFile("Huge.quorveljob");
    WriteBytes(path, huge);

    Job read;
    // Neither reading nor loading accepts the file.
    EXPECT_FALSE(SettingsFileParser::ReadJobFile(path, read));
    EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));

    EXPECT_TRUE(added.empty());
    // No message is shown for it.
    EXPECT_TRUE(errors.empty());
    // The file is gone from its name, and exactly one "Huge.quorveljob.damaged-" file holds the
    // same bytes.
    EXPECT_FALSE(wxFileExists(path));
    wxArrayString aside;
    wxDir::GetAllFiles(JobsFolder(), &aside, "Huge.quorveljob.damaged-*", wxDIR_FILES);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(aside[0]) == huge);
}

TEST_F(JobFileTest, RootElementNameIsNotChecked)
{
    const wxString path = JobFile("Other.quorveljob");
    // A root named Backup instead of Job still loads.
    WriteBytes(path, "<?xml version=\"1.0\"?><Backup>" + Basics("Other") + "</Backup>");
    EXPECT_TRUE(SettingsFileParser::LoadJobFromFile(path));
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ("Other", added[0].GetTitle());
}

// Start-up names them in its notification; no message box is shown.
TEST_F(JobFileTest, FileThatCannotBeParsedIsSetAsideWithoutAMessage)
{
    // An empty file, and one whose elements never close.
    WriteBytes(JobFile("Empty.quorveljob"), "");
    WriteBytes(JobFile("Broken.quorveljob"), "<Job><Basics>");
    // The missing file fails too but has nothing to set aside.
    for (const char* name : {"Empty.quorveljob", "Broken.quorveljob", "Missing.quorveljob"})
        EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(JobFile(name))) << name;
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(edited.empty());
    EXPECT_TRUE(errors.empty());
    // Only the two unreadable files remain, each renamed with a "damaged-" suffix; sorting makes
    // their order fixed.
    std::vector<wxString> names = platform::ListFolder(JobsFolder()).names;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(2u, names.size());
    EXPECT_TRUE(names[0].StartsWith("Broken.quorveljob.damaged-")) << names[0];
    EXPECT_TRUE(names[1].StartsWith("Empty.quorveljob.damaged-")) << names[1];
}

// ---- Titles already in use ----

TEST_F(JobFileTest, TitleOfAListedJobIsRefusedWithAMessage)
{
    Job other;
    other.SetTitle("Shared");
    other.SetDescription("listed earlier");
    listed.push_back(other);
    // The file's name differs from the title inside, so the clash is found by title.
    const wxString path = WriteJobFile("Shared-copy.quorveljob", Basics("Shared"));
    const std::string before = ReadBytes(path);

    // The job is refused with one message that quotes the title, names the clash and the file's
    // path, and the file keeps its bytes.
    EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
    EXPECT_TRUE(added.empty());
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(wxNOT_FOUND, errors[0].first.Find("\"Shared\""));
    EXPECT_NE(wxNOT_FOUND, errors[0].first.Find("already belongs to another job"));
    EXPECT_NE(wxNOT_FOUND, errors[0].first.Find(path));
    EXPECT_EQ(before, ReadBytes(path));
}

// ---- Jobs holding invalid values ----

TEST_F(JobFileTest, InvalidValuesOpenTheEditorAndACancelLeavesTheFileUntouched)
{
    const struct {
        const char* name;
        std::string title;  // as the message shows it
        std::string children;
    } cases[] = {
        {"no data type", "A", "<Basics><Title option=\"A\"/><FileComparisonMode option=\"0\"/></Basics>"},
        {"no comparison mode", "A", "<Basics><Title option=\"A\"/><JobDataType option=\"0\"/></Basics>"},
        {"data type 3", "A", Basics("A", "<JobDataType option=\"3\"/>")},
        {"comparison mode outside the table", "A", Basics("A", "<FileComparisonMode option=\"7\"/>")},
        {"no title", "", Basics("")},
        {"title with a separator", "x/y", Basics("x/y")},
        {"title ..", "..", Basics("..")},
        // Its backups would land wherever the program was started.
        {"no destination", "A",
         "<Basics><Title option=\"A\"/><JobDataType option=\"1\"/><FileComparisonMode option=\"2\"/></Basics>"},
        {"a relative destination", "A", Basics("A", "<BackupLocation option=\"backups/\"/>")},
        {"a destination in the home folder's shorthand", "A", Basics("A", "<BackupLocation option=\"~/backups\"/>")},
        // Its files would be read from wherever the program was started.
        {"an empty source", "A", Basics("A", "<JobFolder option=\"\"/>")},
        {"a relative source", "A", Basics("A", "<JobFolder option=\"files/\"/>")},
        {"a source in the home folder's shorthand", "A", Basics("A", "<JobFolder option=\"~\"/>")},
        {"start hour 24", "A",
         Basics("A") + "<Schedules><Schedule option=\"S\"><Full><Hour option=\"24\"/></Full></Schedule></Schedules>"},
        {"start second -1", "A",
         Basics("A") + "<Schedules><Schedule option=\"S\"><Incremental><Second option=\"-1\"/>"
                       "</Incremental></Schedule></Schedules>"},
        {"interval minute 60 in a disabled part", "A",
         Basics("A") + "<Schedules><Schedule option=\"S\"><Differential><IntervalMinute option=\"60\"/>"
                       "</Differential></Schedule></Schedules>"},
        // An element the reader does not know must survive a cancel.
        {"unknown elements kept", "A",
         "<Future option=\"1\"/><Basics><Title option=\"A\"/><JobDataType option=\"1\"/></Basics>"},
    };
    // Both answers must leave the file untouched: a cancel, and a save that leaves the values
    // invalid.
    const std::function<bool(Job&)> answers[] = {
        [](Job&) { return false; },  // cancelled
        [](Job&) { return true; },   // saved without correcting anything
    };
    // Rows include an interval minute of 60 in a part left disabled, which is still refused, and
    // an unknown element that must survive unchanged.
    for (const auto& entry : cases) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(entry.name);
            // Recorders are cleared for each run; added is not, since it must stay empty
            // throughout.
            edited.clear();
            errors.clear();
            editor = answer;
            // The same file name is written afresh for every run.
            const wxString path = WriteJobFile("Invalid.quorveljob", entry.children);
            const std::string before = ReadBytes(path);

            // One message with the invalid-values text and caption, one trip to the editor with
            // the job as read, and nothing listed.
            EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
            ASSERT_EQ(1u, errors.size());
            EXPECT_EQ(InvalidValuesText(wxString::FromUTF8(entry.title)), errors[0].first);
            EXPECT_EQ(kInvalidValuesCaption, errors[0].second);
            ASSERT_EQ(1u, edited.size());
            EXPECT_EQ(wxString::FromUTF8(entry.title), edited[0].GetTitle());
            EXPECT_TRUE(added.empty());
            EXPECT_EQ(before, ReadBytes(path));
            // No other file, such as a set-aside copy, is made.
            EXPECT_EQ(1u, platform::ListFolder(JobsFolder()).names.size());
        }
    }
}

TEST_F(JobFileTest, JobCorrectedUnderItsTitleIsRewrittenInPlaceAndNotListedThisRun)
{
    // Neither data type nor mode is given, so the job holds invalid values.
    const wxString path = WriteJobFile("Music.quorveljob",
                                       "<Basics><Title option=\"Music\"/><JobFolder option=\"/home/user/files/\"/>"
                                       "<BackupLocation option=\"/media/backup/\"/>"
                                       "</Basics><ExcludedFiles><File1 option=\"/m/x\"/></ExcludedFiles>");
    // The editor supplies the missing values and saves.
    editor = [](Job& job) {
        job.SetDataType(JobDataAudioVideo);
        job.SetComparisonMode(ComparisonSha1Hash);
        return true;
    };

    // Even when corrected, the load reports false and adds nothing; the job is listed only at the
    // next start.
    EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(1u, errors.size());

    Job corrected;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(path, corrected));
    EXPECT_EQ("Music", corrected.GetTitle());
    EXPECT_EQ(JobDataAudioVideo, corrected.GetDataType());
    EXPECT_EQ(ComparisonSha1Hash, corrected.GetComparisonMode());
    // Values the editor did not touch, such as the excluded file, are written back too.
    EXPECT_EQ(std::vector<wxString>{"/m/x"}, corrected.GetExcludedFiles());
    // Written under its own name, with no other file beside it.
    EXPECT_EQ(std::vector<wxString>{"Music.quorveljob"}, platform::ListFolder(JobsFolder()).names);

    // At the next start the job is complete and is listed.
    errors.clear();
    // Loading again now lists the job without any message.
    EXPECT_TRUE(SettingsFileParser::LoadJobFromFile(path));
    EXPECT_EQ(1u, added.size());
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobFileTest, JobCorrectedUnderANewTitleMovesToItsNewFile)
{
    // The file's name and the title inside differ, and the title is invalid.
    const wxString path = WriteJobFile("old name.quorveljob", Basics("a:b"));
    editor = [](Job& job) {
        job.SetTitle("Renamed");
        return true;
    };

    // The old file is removed, and the job lives only in "Renamed.quorveljob".
    EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
    EXPECT_FALSE(wxFileExists(path));
    Job corrected;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobFile("Renamed.quorveljob"), corrected));
    EXPECT_EQ("Renamed", corrected.GetTitle());
    EXPECT_EQ(std::vector<wxString>{"Renamed.quorveljob"}, platform::ListFolder(JobsFolder()).names);
}

TEST_F(JobFileTest, CorrectedTitleThatIsTakenLeavesEveryFileAsItWas)
{
    Job listedJob;
    listedJob.SetTitle("Listed");
    listed.push_back(listedJob);
    // A job file present in the folder but not yet listed.
    const wxString unloaded = WriteJobFile("Unloaded.quorveljob", Basics("Unloaded"));
    const std::string unloadedBytes = ReadBytes(unloaded);

    // One title belongs to a listed job, the other only to a file on disk; both count as taken.
    for (const wxString taken : {"Listed", "Unloaded"}) {
        SCOPED_TRACE(taken.utf8_string());
        errors.clear();
        const wxString path = WriteJobFile("Broken.quorveljob", "<Basics><Title option=\"Broken\"/>"
                                                                "<JobFolder option=\"/home/user/files/\"/>"
                                                                "<BackupLocation option=\"/media/backup/\"/></Basics>");
        const std::string before = ReadBytes(path);
        // The editor sets valid type and mode but picks a title that is taken.
        editor = [taken](Job& job) {
            job.SetTitle(taken);
            job.SetDataType(JobDataOther);
            job.SetComparisonMode(ComparisonByteByByte);
            return true;
        };

        EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
        // Two messages: the invalid values, then the taken title.
        ASSERT_EQ(2u, errors.size());
        EXPECT_NE(wxNOT_FOUND, errors[1].first.Find("already belongs to another job"));
        EXPECT_EQ(before, ReadBytes(path));
        EXPECT_EQ(unloadedBytes, ReadBytes(unloaded));
        // No file is created for the listed job's title.
        EXPECT_FALSE(wxFileExists(JobFile("Listed.quorveljob")));
    }
}

TEST_F(JobFileTest, CorrectedJobThatCannotBeWrittenKeepsTheOldFile)
{
    const wxString path = WriteJobFile("Old.quorveljob", "<Basics><Title option=\"Old\"/>"
                                                         "<JobFolder option=\"/home/user/files/\"/>"
                                                         "<BackupLocation option=\"/media/backup/\"/></Basics>");
    const std::string before = ReadBytes(path);
    // A folder stands where the new file should go, but it is no file that
    // another job owns.
    ASSERT_TRUE(wxMkdir(JobFile("New.quorveljob")));
    // The folder holds a file, so a job file cannot take its place.
    WriteBytes(JobFile("New.quorveljob/keep"), "x");
    editor = [](Job& job) {
        job.SetTitle("New");
        job.SetDataType(JobDataOther);
        job.SetComparisonMode(ComparisonByteByByte);
        return true;
    };

    EXPECT_FALSE(SettingsFileParser::LoadJobFromFile(path));
    ASSERT_EQ(2u, errors.size());
    // The second message says the corrected job could not be written, and the old file keeps its
    // bytes.
    EXPECT_NE(wxNOT_FOUND, errors[1].first.Find("could not be written"));
    EXPECT_EQ(before, ReadBytes(path));
}

// ---- Explorer verbs ----

TEST(ShellVerb, DeletesNothingAndSucceedsUnlessAnArgumentIsEmpty)
{
    // Succeeds each time, even when repeated and for "*"; only an empty class or verb name gives
    // false.
    EXPECT_TRUE(SettingsFileParser::DeleteShellVerb("Directory", "Quorvel"));
    EXPECT_TRUE(SettingsFileParser::DeleteShellVerb("Directory", "Quorvel"));
    EXPECT_TRUE(SettingsFileParser::DeleteShellVerb("*", "Quorvel"));
    EXPECT_FALSE(SettingsFileParser::DeleteShellVerb("Directory", ""));
    EXPECT_FALSE(SettingsFileParser::DeleteShellVerb("", "Quorvel"));
}

}  // namespace
