// Open Source and Open Destination: an existing folder goes to the desktop's
// opener as one argument; the backup folder of a job with no backup yet is
// made below its destination first; a missing source or destination is
// reported and nothing is made.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>

#include "core/Paths.h"
#include "core/ui/UserMessages.h"
#include "jobs/Job.h"
#include "jobs/JobFolders.h"
#include "support/RecordingSystemActions.h"
#include "support/TempDirTest.h"
#include "support/Unprivileged.h"

using quorvel::test::RecordingSystemActions;

namespace {

// Keeps each error as "caption|text", in the order shown, so one comparison checks both the
// caption and the wording, e.g. "Quorvel|Error: The job source is inaccessible.".
class RecordingMessages : public UserMessages {
public:
    void ShowError(const wxString& text, const wxString& caption) override { shown.push_back(caption + "|" + text); }
    std::vector<wxString> shown;
};

// Each test gets fresh recording fakes for SystemActions and UserMessages. Members are destroyed
// in reverse order of declaration, so the job and the two Installed handles go before the fakes
// they were given.
class JobFoldersTest : public quorvel::test::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        actionsInstalled = Installed<SystemActions>(actions);
        messagesInstalled = Installed<UserMessages>(messages);
        // Blanks, a quote and a leading dash in a name reach the opener
        // unchanged, as one argument.
        job.SetTitle("My \"odd\" -job");
        // Both paths lie under the test's temporary folder and do not exist yet; each test makes
        // only what it needs.
        job.SetSource(PathOf("source folder"));
        job.SetDestination(PathOf("backup disk"));
    }

    // One entry per recorded call: its kind and its first argument only. at(0) throws on a call
    // with no argument, which fails the test rather than reading past the end. Comparing whole
    // entries shows that a title with blanks and quotes arrived as a single argument.
    std::vector<wxString> Opened() const
    {
        std::vector<wxString> opened;
        for (const auto& call : actions.Calls())
            opened.push_back(call.what + " " + call.arguments.at(0));
        return opened;
    }

    RecordingSystemActions actions;
    RecordingMessages messages;
    Installed<SystemActions> actionsInstalled;
    Installed<UserMessages> messagesInstalled;
    Job job;
};

}  // namespace

// The backup folder is made in advance with all its parents, so both opens go straight to the
// opener and nothing has to be created.
TEST_F(JobFoldersTest, ExistingFoldersAreOpenedAsTheyAre)
{
    ASSERT_TRUE(wxFileName::Mkdir(job.GetSource(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(job.GetBackupFolder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));

    EXPECT_TRUE(OpenJobFolder(job, JobFolder::Source));
    EXPECT_TRUE(OpenJobFolder(job, JobFolder::Destination));

    EXPECT_EQ(Opened(), (std::vector<wxString>{"Open " + job.GetSource(), "Open " + job.GetBackupFolder()}));
    // The backup folder is destination/Quorvel/title/, with the title taken over as it is: quote,
    // blanks and dash included.
    EXPECT_EQ(job.GetBackupFolder(), PathOf("backup disk/Quorvel/My \"odd\" -job/"));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(JobFoldersTest, MissingFoldersAreReportedAndNothingIsCreated)
{
    // Two kinds of path: absolute paths that do not exist, and relative names. Both are refused
    // the same way, one message per folder.
    const struct {
        const char* what;
        wxString source;
        wxString destination;
    } cases[] = {
        {"nothing there", PathOf("source folder"), PathOf("backup disk")},
        {"relative folders", "source folder", "backup disk"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Cleared per case, so each case sees exactly its own two messages, source first.
        messages.shown.clear();
        job.SetSource(each.source);
        job.SetDestination(each.destination);

        EXPECT_FALSE(OpenJobFolder(job, JobFolder::Source));
        EXPECT_FALSE(OpenJobFolder(job, JobFolder::Destination));

        EXPECT_EQ(messages.shown, (std::vector<wxString>{"Quorvel|Error: The job source is inaccessible.",
                                                         "Quorvel|Error: The backup destination is inaccessible."}));
        EXPECT_TRUE(Opened().empty());
        // Nothing is created on refusal: neither the destination nor a Quorvel folder in the
        // temporary folder.
        EXPECT_FALSE(wxDirExists(PathOf("backup disk")));
        EXPECT_FALSE(wxDirExists(PathOf("Quorvel")));
    }
}

TEST_F(JobFoldersTest, TheBackupFolderOfAJobWithNoBackupYetIsMadeAndOpened)
{
    // Only the destination exists; the Quorvel and title folders below it are left for
    // OpenJobFolder to make.
    ASSERT_TRUE(wxMkdir(job.GetDestination()));

    EXPECT_TRUE(OpenJobFolder(job, JobFolder::Destination));

    EXPECT_TRUE(wxDirExists(PathOf("backup disk/Quorvel/My \"odd\" -job")));
    // The opener gets the folder that was just made.
    EXPECT_EQ(Opened(), std::vector<wxString>{"Open " + job.GetBackupFolder()});
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(JobFoldersTest, ABackupFolderThatCannotBeMadeIsReported)
{
    if (quorvel::test::RanAsUnprivilegedUser())
        return;
    // Two ways the backup folder cannot be made. In the first, a plain file named Quorvel sits
    // where the first folder level must go. In the second, the destination has mode 0500: its
    // owner can read and search it but not write to it, so no folder can be added.
    const struct {
        const char* what;
        wxString destination;
        std::function<void(const wxString&)> prepare;
    } cases[] = {
        {"a file where its parent would be", PathOf("blocked/"),
         [](const wxString& destination) { quorvel::test::WriteBytes(destination + "Quorvel", "not a folder"); }},
        {"a destination that cannot be written", PathOf("read-only/"),
         [](const wxString& destination) { ASSERT_EQ(::chmod(destination.utf8_str().data(), 0500), 0); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        messages.shown.clear();
        // The destination is made before prepare runs, since each prepare writes into it or
        // changes its mode.
        ASSERT_TRUE(wxFileName::Mkdir(each.destination, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        each.prepare(each.destination);
        job.SetDestination(each.destination);

        EXPECT_FALSE(OpenJobFolder(job, JobFolder::Destination));

        EXPECT_EQ(messages.shown, std::vector<wxString>{"Quorvel|Error: The backup destination is inaccessible."});
        // A failed attempt leaves no backup folder behind.
        EXPECT_FALSE(wxDirExists(job.GetBackupFolder()));
    }
    // Checked once after both cases: no folder was handed to the opener in either.
    EXPECT_TRUE(Opened().empty());
}
