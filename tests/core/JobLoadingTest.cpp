#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "core/Paths.h"
#include "core/SettingsFileParser.h"
#include "core/ui/Installed.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/RecordingErrors.h"
#include "support/TempDirTest.h"

using quorvel::test::ReadBytes;
using quorvel::test::WriteBytes;

namespace {

// A complete job file; `title` is also what the job is listed by.
std::string JobDocument(const std::string& title, const std::string& dataType = "2")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Job><Basics><Title option=\"" + title +
           "\"/><JobFolder option=\"/home/user/files/\"/><BackupLocation option=\"/media/backup/\"/>"
           "<JobDataType option=\"" + dataType +
           "\"/><FileComparisonMode option=\"0\"/></Basics></Job>\n";
}

std::vector<wxString> TitlesOf(const std::vector<Job>& jobs)
{
    std::vector<wxString> titles;
    for (const Job& job : jobs)
        titles.push_back(job.GetTitle());
    return titles;
}

class JobLoadingTest : public quorvel::test::TempDirTest {
protected:
    void TearDown() override
    {
        // The jobs listed in the program's own job list are taken out again.
        for (const Job& job : JobManager::Instance()->GetJobs())
            JobManager::Instance()->DeleteJob(-1, job);
        messagesInstalled.Uninstall();
        if (stepsReplaced)
            SettingsFileParser::ReplaceJobCollectionSteps(previousSteps);
        SettingsFileParser::ReplaceJobsImport(&SettingsFileParser::ImportJobsFromPreviousVersion);
        TempDirTest::TearDown();
    }

    // Lists into `added` instead of the JobManager and records the rest.
    void RecordCollection()
    {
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
        previousSteps = SettingsFileParser::ReplaceJobCollectionSteps(steps);
        stepsReplaced = true;
        messagesInstalled = Installed<UserMessages>(messages);
    }

    wxString WriteJob(const wxString& relative, const std::string& bytes) const
    {
        const wxString path = JobsFolder() + relative;
        WriteBytes(path, bytes);
        return path;
    }

    std::vector<Job> added;
    std::vector<wxString> edited;
    quorvel::test::RecordingErrors messages;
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
    ASSERT_EQ(0, ::symlink(PathOf("elsewhere/Delta").fn_str(), (JobsFolder() + "Delta.quorveljob").fn_str()));
    // None of these is a job file.
    WriteJob("notes.txt", JobDocument("Notes"));
    WriteJob("Gamma.quorveljob.new-Ab12Cd", JobDocument("Gamma"));
    WriteJob("Folder.quorveljob/Inner.quorveljob", JobDocument("Inner"));
    WriteJob("sub/Sub.quorveljob", JobDocument("Sub"));
    ASSERT_EQ(0, ::mkfifo((JobsFolder() + "Pipe.quorveljob").fn_str(), 0600));
    ASSERT_EQ(0, ::symlink("nowhere", (JobsFolder() + "Dangling.quorveljob").fn_str()));

    SettingsFileParser::LoadJobs();

    EXPECT_EQ((std::vector<wxString>{"Alpha", "Beta", "Delta"}), TitlesOf(added));
    EXPECT_TRUE(errors.empty());
}

TEST_F(JobLoadingTest, PreviousVersionImportRunsOnceAfterTheFiles)
{
    RecordCollection();
    WriteJob("A.quorveljob", JobDocument("A"));
    WriteJob("B.quorveljob", JobDocument("B"));
    std::vector<size_t> listedAtImport;
    SettingsFileParser::ReplaceJobsImport([&] { listedAtImport.push_back(added.size()); });

    SettingsFileParser::LoadJobs();

    EXPECT_EQ(std::vector<size_t>{2}, listedAtImport);
}

TEST_F(JobLoadingTest, MissingJobsFolderIsCreatedAndNoJobLoaded)
{
    RecordCollection();
    const wxString folder = JobsFolder();
    ASSERT_TRUE(wxRmdir(folder.Left(folder.length() - 1)));
    bool imported = false;
    SettingsFileParser::ReplaceJobsImport([&] { imported = true; });

    SettingsFileParser::LoadJobs();

    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(imported);
}

TEST_F(JobLoadingTest, LoadingGoesOnPastRefusedUnreadableAndInvalidFiles)
{
    RecordCollection();
    WriteJob("1 First.quorveljob", JobDocument("Same"));
    const wxString second = WriteJob("2 Second.quorveljob", JobDocument("Same"));
    WriteJob("3 Broken.quorveljob", "<Job>");
    const wxString invalid = WriteJob("4 Invalid.quorveljob", JobDocument("Invalid", "3"));
    WriteJob("5 Last.quorveljob", JobDocument("Last"));
    const std::string invalidBytes = ReadBytes(invalid);

    SettingsFileParser::LoadJobs();

    EXPECT_EQ((std::vector<wxString>{"Same", "Last"}), TitlesOf(added));
    EXPECT_EQ(std::vector<wxString>{"Invalid"}, edited);
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(wxNOT_FOUND, errors[0].Find(second));
    EXPECT_EQ(invalidBytes, ReadBytes(invalid));
}

// ---- With the program's own job collection ----

TEST_F(JobLoadingTest, JobsAreListedInTheJobManagerInFileOrder)
{
    WriteJob("Beta.quorveljob", JobDocument("Beta"));
    WriteJob("Alpha.quorveljob", JobDocument("Alpha"));

    SettingsFileParser::LoadJobs();

    const std::vector<Job> jobs = JobManager::Instance()->GetJobs();
    EXPECT_EQ((std::vector<wxString>{"Alpha", "Beta"}), TitlesOf(jobs));
    for (const Job& job : jobs)
        EXPECT_EQ(JobStatusDisabled, job.GetStatus()) << job.GetTitle();
}

TEST_F(JobLoadingTest, WithoutAJobEditorAnInvalidFileIsToldAndLeftAlone)
{
    quorvel::test::RecordingErrors recorded;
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
    ASSERT_TRUE(SettingsFileParser::DeleteJobFile(JobManager::Instance()->FindJobByTitle("Alpha")));

    EXPECT_TRUE(SettingsFileParser::SaveAllJobFiles());

    Job written;
    ASSERT_TRUE(SettingsFileParser::ReadJobFile(JobsFolder() + "Alpha.quorveljob", written));
    EXPECT_EQ("Alpha", written.GetTitle());
    EXPECT_EQ(JobDataOther, written.GetDataType());
}

}  // namespace
