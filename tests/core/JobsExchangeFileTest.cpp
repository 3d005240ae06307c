// The jobs exchange file: picked jobs written and read back field by field,
// the reader's leniency inside the file, the jobs an import leaves out, and
// files that cannot be read or written told to the user.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/xml/xml.h>

#include <unistd.h>

#include "core/DataFileLimits.h"
#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/JobsExchangePrompts.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobFieldsSupport.h"
#include "platform/FileEntries.h"
#include "support/RecordingErrors.h"
#include "support/ExchangeJobs.h"
#include "support/FullJob.h"
#include "support/ModeScope.h"
#include "support/RecordedJobList.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

using quorvel::test::ExpectSameFileFields;
using quorvel::test::FullJob;
using quorvel::test::JobElement;
using quorvel::test::JobFileText;
using quorvel::test::PlainJob;
using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;
using Titles = std::vector<wxString>;

namespace {

// Collects the titles in vector order, so a mismatch in order fails the comparisons against the
// picker's lists or the listed and added jobs.
Titles TitlesOf(const std::vector<Job>& jobs)
{
    Titles titles;
    for (const Job& job : jobs)
        titles.push_back(job.GetTitle());
    return titles;
}

// The picker ticks the rows it is told to, or cancels; every list it was
// shown is kept.
class ScriptedPrompts : public JobsExchangePrompts {
public:
    // Both file choosers return an empty string; the tests hand ExportJobs and ImportJobs their
    // paths directly.
    wxString ChooseExportFile(const wxString&) override { return wxString(); }
    wxString ChooseImportFile() override { return wxString(); }
    // Records the titles and the import flag before checking cancel, so a cancelled pick still
    // appears in shown and imports. On cancel, chosen is left untouched and false is returned.
    // Otherwise chosen becomes tick exactly as set, with no range check here.
    bool PickJobs(const std::vector<wxString>& titles, bool import, std::vector<int>& chosen) override
    {
        shown.push_back(titles);
        imports.push_back(import);
        if (cancel)
            return false;
        chosen = tick;
        return true;
    }
    void ShowInformation(const wxString& text) override { information.push_back(text); }

    // Row positions handed back by PickJobs. Their order does not decide the written order:
    // ticking {2, 1} still exports Beta before Gamma.
    std::vector<int> tick;
    bool cancel = false;
    // One entry per PickJobs call, so tests that pick more than once compare back() or clear it
    // between cases.
    std::vector<Titles> shown;
    // Parallel to shown: false for a pick made by an export, true for one made by an import.
    std::vector<bool> imports;
    std::vector<wxString> information;
};

class JobsExchangeFileTest : public quorvel::test::TempDirTest {
protected:
    // The base SetUp runs first so the temporary folder exists before the recording messages and
    // scripted prompts are installed for the test.
    void SetUp() override
    {
        TempDirTest::SetUp();
        messagesInstalled = Installed<UserMessages>(messages);
        promptsInstalled = Installed<JobsExchangePrompts>(prompts);
    }

    // Uninstalls in the reverse order of SetUp, and only then lets the base class tear down the
    // temporary folder.
    void TearDown() override
    {
        promptsInstalled.Uninstall();
        messagesInstalled.Uninstall();
        TempDirTest::TearDown();
    }

    // Exports the listed jobs at the positions to a new file; its path.
    wxString Export(const std::vector<int>& positions)
    {
        // The name is fixed, so a second Export in one test writes over the first file.
        const wxString path = PathOf("exported.quorveljobs");
        prompts.tick = positions;
        // A failed export is only an expectation failure, so the path is still returned and the
        // test carries on.
        EXPECT_TRUE(SettingsFileParser::ExportJobs(path));
        return path;
    }

    // Imports the file, ticking the rows at the positions.
    SettingsFileParser::ImportCounts Import(const wxString& path, const std::vector<int>& positions)
    {
        prompts.tick = positions;
        SettingsFileParser::ImportCounts counts;
        // ImportJobs fills counts only through the pointer; a failed import leaves them as
        // constructed here, with the failure already reported.
        EXPECT_TRUE(SettingsFileParser::ImportJobs(path, &counts));
        return counts;
    }

    wxString WriteExchangeFile(const std::string& rootChildren)
    {
        // The fixed name means a second call in one test replaces the earlier hand-made file.
        return WriteFile("handmade.quorveljobs", quorvel::test::ExchangeFileText(rootChildren));
    }

    // Declared before the references below, so listed and added bind to vectors that are already
    // constructed. Reordering these members would bind them to an unconstructed object.
    quorvel::test::RecordedJobList jobList;
    std::vector<Job>& listed = jobList.listed;
    std::vector<Job>& added = jobList.added;
    quorvel::test::RecordingErrors messages;
    // Aliases the recorder's shown messages so tests can compare and clear them directly; like
    // listed, it relies on messages being declared first.
    std::vector<wxString>& errors = messages.shown;
    ScriptedPrompts prompts;

private:
    Installed<UserMessages> messagesInstalled;
    Installed<JobsExchangePrompts> promptsInstalled;
};

// ---- Round trip ----

TEST_F(JobsExchangeFileTest, JobsExportedAndImportedIntoAnEmptyProgramAreEqualFieldByField)
{
    // FullJob sits between two plain jobs, so a field that leaks from one job element into the
    // next would show in the comparison.
    listed = {PlainJob("Alpha"), FullJob(), PlainJob("Gamma")};
    // A copy is needed because listed is cleared before the import and the comparisons still need
    // the exported jobs.
    const std::vector<Job> exported = listed;
    const wxString path = Export({0, 1, 2});
    EXPECT_EQ(prompts.shown, std::vector<Titles>{TitlesOf(exported)});
    EXPECT_EQ(prompts.imports, std::vector<bool>{false});

    // With nothing listed, no imported title collides with an existing one, so all three count as
    // imported and none as skipped.
    listed.clear();
    const SettingsFileParser::ImportCounts counts = Import(path, {0, 1, 2});
    EXPECT_EQ(prompts.shown.back(), TitlesOf(exported)) << "the picker lists the file's titles in file order";
    EXPECT_TRUE(prompts.imports.back());
    EXPECT_EQ(counts.imported, 3);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(counts.failed, 0);
    ASSERT_EQ(added.size(), 3u);
    for (size_t i = 0; i < added.size(); ++i) {
        ExpectSameFileFields(exported[i], added[i]);
        EXPECT_EQ(JobFileText(exported[i]), JobFileText(added[i])) << "job " << i;
        // Every added job comes back as scheduled, whatever status the exported job held.
        EXPECT_EQ(added[i].GetStatus(), JobStatusScheduled);
        EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath(added[i].GetTitle()))) << "its job file is written";
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobsExchangeFileTest, ExportWritesThePickedJobsInListOrderUnderOneJobsElement)
{
    listed = {PlainJob("Alpha"), PlainJob("Beta"), PlainJob("Gamma")};
    // Ticks are given out of order, yet the file below holds Beta then Gamma: list order decides.
    const wxString path = Export({2, 1});

    const std::string bytes = ReadBytes(path);
    // rfind with position 0 can only match at the start, so this checks that the bytes begin with
    // the declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path));
    const wxXmlNode* root = document.GetRoot();
    EXPECT_EQ(root->GetName(), "QuorvelJobs");
    const wxXmlNode* jobs = root->GetChildren();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->GetName(), "Jobs");
    // Jobs must be the root's only child.
    EXPECT_EQ(jobs->GetNext(), nullptr);
    Titles written;
    for (const wxXmlNode* job = jobs->GetChildren(); job; job = job->GetNext()) {
        EXPECT_EQ(job->GetName(), "Job");
        Job read;
        // XmlToJob is given the Job element's children, not the element itself, as in the job file
        // reader.
        SettingsFileParser::XmlToJob(job->GetChildren(), read);
        written.push_back(read.GetTitle());
    }
    EXPECT_EQ(written, (Titles{"Beta", "Gamma"}));

    // Imported elsewhere, both come in that order.
    listed = {PlainJob("Delta")};
    Import(path, {0, 1});
    EXPECT_EQ(TitlesOf(listed), (Titles{"Delta", "Beta", "Gamma"}));
}

TEST_F(JobsExchangeFileTest, ExportPickingNothingWritesAnEmptyJobsElement)
{
    listed = {PlainJob("Alpha")};
    const wxString path = Export({});
    wxXmlDocument document;
    ASSERT_TRUE(document.Load(path));
    ASSERT_NE(document.GetRoot()->GetChildren(), nullptr);
    EXPECT_EQ(document.GetRoot()->GetChildren()->GetName(), "Jobs");
    // An empty pick still writes the Jobs element, only with no children.
    EXPECT_EQ(document.GetRoot()->GetChildren()->GetChildren(), nullptr);
}

TEST_F(JobsExchangeFileTest, CancelledPickerWritesAndListsNothing)
{
    listed = {PlainJob("Alpha")};
    // The existing bytes prove that a cancelled export neither truncates nor replaces the chosen
    // file.
    const wxString existing = WriteFile("existing.quorveljobs", "whatever was here");
    prompts.cancel = true;
    EXPECT_FALSE(SettingsFileParser::ExportJobs(existing));
    EXPECT_EQ(ReadBytes(existing), "whatever was here");

    const wxString file = WriteExchangeFile("<Jobs>" + JobElement("Beta") + "</Jobs>");
    SettingsFileParser::ImportCounts counts;
    // A cancelled import returns false without an error message; the errors check below confirms
    // that.
    EXPECT_FALSE(SettingsFileParser::ImportJobs(file, &counts));
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("Alpha"))) << "no job file is written";
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobsExchangeFileTest, ExportThatCannotBeWrittenSaysSoAndLeavesTheFileAsItWas)
{
    listed = {PlainJob("Alpha")};
    prompts.tick = {0};
    // A folder stands where the file would go: the rename over it fails,
    // as it does for a user without rights there.
    const wxString path = PathOf("taken.quorveljobs");
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    EXPECT_FALSE(SettingsFileParser::ExportJobs(path));
    // The message names the full path exactly once, with nothing else shown.
    EXPECT_EQ(errors, std::vector<wxString>{"The jobs file could not be written: " + path});
    EXPECT_TRUE(wxDirExists(path));

    errors.clear();
    // The parent folder does not exist, which gives the same message as the directory case.
    const wxString inMissingFolder = PathOf("missing/exported.quorveljobs");
    EXPECT_FALSE(SettingsFileParser::ExportJobs(inMissingFolder));
    EXPECT_EQ(errors, std::vector<wxString>{"The jobs file could not be written: " + inMissingFolder});
}

// ---- Reading ----

TEST_F(JobsExchangeFileTest, ReaderTakesEveryJobsElementAndOnlyJobElementsWithChildren)
{
    // Layout: A, an empty Job (no children, skipped), an Other holding Inside (not a direct child
    // of Jobs, so ignored), a text-only Job, and B; then a Note (ignored) and a second Jobs with
    // C. The result is A, "", B, C.
    const wxString path = WriteExchangeFile("<Jobs>" + JobElement("A") + "<Job/><Other>" + JobElement("Inside") +
                                            "</Other><Job>text only</Job>" + JobElement("B") + "</Jobs><Note/><Jobs>" +
                                            JobElement("C") + "</Jobs>");
    std::vector<Job> jobs;
    ASSERT_TRUE(SettingsFileParser::ReadJobsExchangeFile(path, jobs));
    // A "Job" holding only text has a child (the text) and reads as a job
    // without a title, as the job file reader would.
    EXPECT_EQ(TitlesOf(jobs), (Titles{"A", "", "B", "C"}));
}

TEST_F(JobsExchangeFileTest, FileThatDoesNotLoadImportsNothingAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<wxString()> make;
    };
    // Each case yields a path: a file that is absent, XML cut off before its closing tags, a root
    // named Job instead of the exchange root, and a file one byte over the size limit.
    const std::vector<Case> cases = {
        {"missing", [&] { return PathOf("none.quorveljobs"); }},
        {"damaged XML", [&] { return WriteFile("damaged.quorveljobs", "<QuorvelJobs><Jobs>" + JobElement("A")); }},
        {"not a jobs file",
         [&] { return WriteFile("job.quorveljobs", "<?xml version=\"1.0\"?>\n<Job><Jobs>" + JobElement("A") +
                                                       "</Jobs></Job>"); }},
        {"far too large",
         [&] {
             const wxString path = WriteExchangeFile("<Jobs>" + JobElement("A") + "</Jobs>");
             EXPECT_TRUE(wxFileName(path).GetSize() > 0);
             // A sparse file: its size lies past the limit without filling the disk.
             EXPECT_EQ(truncate(path.fn_str(), static_cast<off_t>(DataFileLimits::kJobsExchangeFile + 1)), 0);
             return path;
         }},
    };
    // Each case resets errors, the picker's lists and listed. Added is not reset because no case
    // may add a job, and the check below would catch one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        prompts.shown.clear();
        listed = {PlainJob("Listed")};
        const wxString path = c.make();
        SettingsFileParser::ImportCounts counts;
        EXPECT_FALSE(SettingsFileParser::ImportJobs(path, &counts));
        EXPECT_EQ(errors, std::vector<wxString>{"The jobs file could not be read: " + path});
        // A file that does not load must fail before the picker is shown.
        EXPECT_TRUE(prompts.shown.empty()) << "no picker";
        EXPECT_TRUE(added.empty());
        EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("Listed"))) << "no job file is written";
    }
}

// ---- What an import leaves out ----

TEST_F(JobsExchangeFileTest, JobsThatCannotBeListedAreSkippedAndCounted)
{
    listed = {PlainJob("Taken")};
    // Rows in order: 0 New, 1 Taken, 2 "..", 3 "a/b", 4 Relative with a relative destination, 5 an
    // empty destination, 6 and 7 Twice, 8 Last, 9 tAKEN, 10 TWICE. That is eleven rows: three
    // imported and eight skipped.
    const wxString path = WriteExchangeFile(
        "<Jobs>" + JobElement("New") + JobElement("Taken") + JobElement("..") + JobElement("a/b") +
        JobElement("Relative", "backups/") + JobElement("Empty destination", "") + JobElement("Twice") +
        JobElement("Twice") + JobElement("Last") + JobElement("tAKEN") + JobElement("TWICE") + "</Jobs>");

    // Every row ticked: of the two "Twice" the first is imported, the
    // second is refused as a taken title, and so are the titles alike a
    // listed one ignoring case.
    const SettingsFileParser::ImportCounts counts = Import(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(TitlesOf(added), (Titles{"New", "Twice", "Last"}));
    EXPECT_EQ(counts.imported, 3);
    EXPECT_EQ(counts.skipped, 8)
        << "Taken, '..', 'a/b', Relative, Empty destination, the second Twice, tAKEN and TWICE";
    EXPECT_EQ(counts.failed, 0);
    EXPECT_TRUE(errors.empty());
    for (const char* title : {"New", "Twice", "Last"})
        EXPECT_TRUE(wxFileExists(SettingsFileParser::JobFilePath(title))) << "every imported job's file: " << title;
    // A skipped job gets no file under its title either.
    EXPECT_FALSE(wxFileExists(JobsFolder() + "Relative.quorveljob"));
}

// The import takes only what a job file may hold when it is loaded at start.
TEST_F(JobsExchangeFileTest, JobsThatTheJobFileLoaderWouldRefuseAreSkipped)
{
    const struct {
        const char* title;
        std::string more;
    } refused[] = {
        {"Data type unset", "<JobDataType option=\"3\"/>"},
        {"Data type 7", "<JobDataType option=\"7\"/>"},
        {"Comparison mode unset", "<FileComparisonMode option=\"3\"/>"},
        {"Comparison mode 5", "<FileComparisonMode option=\"5\"/>"},
        {"Comparison mode -1", "<FileComparisonMode option=\"-1\"/>"},
        {"Empty source", "<JobFolder option=\"\"/>"},
        {"Relative source", "<JobFolder option=\"files/\"/>"},
        {"Source in the home shorthand", "<JobFolder option=\"~/files/\"/>"},
        {"Destination in the home shorthand", "<BackupLocation option=\"~\"/>"},
    };
    // Good uses the defaults and must be accepted. Each refused row keeps an absolute destination
    // and adds one offending element through the third argument.
    std::string jobs = JobElement("Good");
    for (const auto& entry : refused)
        jobs += JobElement(entry.title, "/media/backup/", entry.more);
    // A schedule whose start hour is 99.
    jobs += "<Job><Basics><Title option=\"Hour 99\"/><JobFolder option=\"/home/user/files/\"/>"
            "<BackupLocation option=\"/media/backup/\"/><JobDataType option=\"1\"/>"
            "<FileComparisonMode option=\"2\"/></Basics><Schedules><Schedule option=\"S\"><Full>"
            "<Hour option=\"99\"/></Full></Schedule></Schedules></Job>";
    const wxString path = WriteExchangeFile("<Jobs>" + jobs + "</Jobs>");

    std::vector<int> everyRow;
    // Nine refused rows plus Good plus Hour 99 gives eleven rows, positions 0 through 10.
    for (int row = 0; row < static_cast<int>(std::size(refused)) + 2; ++row)
        everyRow.push_back(row);
    const SettingsFileParser::ImportCounts counts = Import(path, everyRow);
    EXPECT_EQ(TitlesOf(added), Titles{"Good"});
    EXPECT_EQ(counts.imported, 1);
    // The nine refused rows plus Hour 99 give ten skipped jobs.
    EXPECT_EQ(counts.skipped, static_cast<int>(std::size(refused)) + 1);
    EXPECT_EQ(counts.failed, 0);
    // The jobs folder holds exactly one file, so no refused job left a partial file behind.
    EXPECT_EQ(platform::ListFolder(JobsFolder()).names, std::vector<wxString>{"Good.quorveljob"})
        << "no file is written for a refused job";
}

TEST_F(JobsExchangeFileTest, OfTwoRowsSharingATitleTheTickedOneIsImported)
{
    const wxString path = WriteExchangeFile("<Jobs>" + JobElement("Same", "/first/") + JobElement("Other") +
                                            JobElement("Same", "/second/") + "</Jobs>");
    // Ticking only position 2 imports the second Same, as its destination /second/ shows.
    SettingsFileParser::ImportCounts counts = Import(path, {2});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].GetDestination(), "/second/");
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.skipped, 0);

    // Both ticked: the first comes, the second is refused as a taken title.
    listed.clear();
    added.clear();
    // The first import wrote Same's job file. Left on disk, it would make this import skip Same,
    // as the Kept test below shows, even though listed is now empty.
    ASSERT_TRUE(SettingsFileParser::DeleteJobFile(PlainJob("Same")));
    // Both Same rows ticked: the first is imported with /first/ and the second counts as skipped.
    counts = Import(path, {0, 2});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].GetDestination(), "/first/");
    EXPECT_EQ(counts.imported, 1);
    EXPECT_EQ(counts.skipped, 1);
}

TEST_F(JobsExchangeFileTest, JobFileThatWasNotLoadedIsNotWrittenOver)
{
    // A job file left as it was, say after its correction was cancelled at start.
    const wxString unloaded = SettingsFileParser::JobFilePath("Kept");
    // The job file exists on disk but its job is not listed. The import skips the title and leaves
    // these bytes untouched.
    WriteBytes(unloaded, "<Job>what the user keeps</Job>");
    const wxString path = WriteExchangeFile("<Jobs>" + JobElement("Kept") + "</Jobs>");
    const SettingsFileParser::ImportCounts counts = Import(path, {0});
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(counts.skipped, 1);
    EXPECT_EQ(ReadBytes(unloaded), "<Job>what the user keeps</Job>");
}

TEST_F(JobsExchangeFileTest, JobWhoseFileCannotBeWrittenIsNotListed)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    const wxString path = WriteExchangeFile("<Jobs>" + JobElement("New") + JobElement("Next") + "</Jobs>");
    const wxString folder = wxPathOnly(SettingsFileParser::JobFilePath("New"));
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Mode 0500 lets the owner read and enter the folder but not create files in it for the life
    // of readOnly.
    const quorvel::test::ModeScope readOnly(folder, 0500);
    const SettingsFileParser::ImportCounts counts = Import(path, {0, 1});
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(counts.imported, 0);
    EXPECT_EQ(counts.skipped, 0);
    // Jobs whose file cannot be written count as failed, not skipped, and neither reaches the
    // list.
    EXPECT_EQ(counts.failed, 2);
    // Each failed job by its title, its file and the reason.
    EXPECT_EQ(counts.failures,
              (std::vector<wxString>{
                  "\"New\": cannot create a file beside " + SettingsFileParser::JobFilePath("New") +
                      ": Permission denied",
                  "\"Next\": cannot create a file beside " + SettingsFileParser::JobFilePath("Next") +
                      ": Permission denied"}));
}

TEST_F(JobsExchangeFileTest, JobThatTheListRefusesLeavesNoJobFile)
{
    // Steps that list no jobs and refuse every add, so the title check passes and only the listing
    // step fails.
    SettingsFileParser::JobCollectionSteps refusing;
    refusing.listedJobs = [] { return std::vector<Job>(); };
    refusing.addJob = [](Job&) { return false; };
    const SettingsFileParser::JobCollectionSteps previous = SettingsFileParser::ReplaceJobCollectionSteps(refusing);
    const wxString path = WriteExchangeFile("<Jobs>" + JobElement("New") + "</Jobs>");
    const SettingsFileParser::ImportCounts counts = Import(path, {0});
    // No assertion stands between the replacement and this restore; Import only uses EXPECT, so
    // the previous steps are always restored before the checks.
    SettingsFileParser::ReplaceJobCollectionSteps(previous);
    EXPECT_EQ(counts.imported, 0);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(counts.failures,
              std::vector<wxString>{"\"New\": the job could not be listed"});
    // A job the list refuses leaves no job file behind, so the write is undone or never made.
    EXPECT_FALSE(wxFileExists(SettingsFileParser::JobFilePath("New")));
}

}  // namespace
