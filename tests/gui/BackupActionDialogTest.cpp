/*
 * Tests the editor for a pre- or post-backup action text. It checks how a text opens as a radio
 * choice, job choice and command; which other jobs are offered; the text OK builds back; Cancel
 * and Escape; the refusal of control characters; and the layout. SetUp registers the jobs
 * Documents, Photos and Music in the shared JobManager and keeps a separate Photos job as the one
 * being edited. SetUp and TearDown both forget the listed jobs, so every test starts with the same
 * three, and jobs added inside a test do not last past it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/DialogLayout.h"
#include "gui/DialogTesting.h"
#include "gui/QuestionExpectations.h"
#include "gui/ListedJobs.h"
#include "gui/editors/BackupActionDialog.h"
#include "jobs/Job.h"
#include "jobs/JobManager.h"
#include "support/EventLoop.h"

using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

// Exposes the generated base class's radio box, buttons, command text and job choice to the tests.
class TestActionDialog : public BackupActionDialog {
public:
    using BackupActionDialog::BackupActionDialog;
    using BackupActionDialogBase::m_actionRadioBox;
    using BackupActionDialogBase::m_buttonSizerCancel;
    using BackupActionDialogBase::m_buttonSizerOK;
    using BackupActionDialogBase::m_commandText;
    using BackupActionDialogBase::m_jobChoice;
};

// Gives the job a source and a destination derived from its title.
Job Titled(const wxString& title)
{
    Job job;
    job.SetTitle(title);
    job.SetSource("/home/user/" + title);
    job.SetDestination("/backups/" + title);
    return job;
}

class BackupActionDialogTest : public quorvel::test::DialogTest {
protected:
    // JobManager::Instance is shared across tests, so earlier jobs are forgotten before these
    // three are added. If any job is refused, SetUp fails.
    void SetUp() override
    {
        DialogTest::SetUp();
        quorvel::test::ForgetListedJobs();
        for (const char* title : {"Documents", "Photos", "Music"}) {
            Job job = Titled(title);
            ASSERT_TRUE(JobManager::Instance()->AddToJobsList(job));
        }
        edited = Titled("Photos");
    }
    // Also removes jobs added inside a test, such as the long-titled one in the layout test.
    void TearDown() override
    {
        quorvel::test::ForgetListedJobs();
        DialogTest::TearDown();
    }

    Job edited;
};

}  // namespace

TEST_F(BackupActionDialogTest, TextsOpenAsTheirKindAndOkGivesTheTextBack)
{
    // The cases show that item is the radio index: 0 shutdown, 1 logoff, 2 suspend, 3 job, 4
    // command.
    struct Case {
        const char* text;
        int item;
        const char* chosenJob;  // nullptr: no job chosen
        const char* command;
        const char* afterOk;
    };
    // Worked examples: an empty text opens on shutdown, and OK gives "action: shutdown". "action:
    // job:Photos" opens on job with nothing chosen, because Photos is the job being edited, and OK
    // gives "action: job:". "action: logoff now" drops the extra word.
    const std::vector<Case> cases = {
        {"", 0, nullptr, "", "action: shutdown"},
        {"action: command:notepad.exe -qvsource", 4, nullptr, "notepad.exe -qvsource",
         "action: command:notepad.exe -qvsource"},
        {"action: job:Music", 3, "Music", "", "action: job:Music"},
        // The edited job is not offered, nor a job that no longer exists.
        {"action: job:Photos", 3, nullptr, "", "action: job:"},
        {"action: job:Gone", 3, nullptr, "", "action: job:"},
        {"action: job", 3, nullptr, "", "action: job:"},
        {"action: command", 4, nullptr, "", "action: command:"},
        {"action: logoff now", 1, nullptr, "", "action: logoff"},
        {"action: suspend", 2, nullptr, "", "action: suspend"},
        {"Action: shutdown", 0, nullptr, "", "action: shutdown"},
    };
    for (const Case& c : cases) {
        TestActionDialog dialog(nullptr, "Edit Post-backup action: ", &edited, c.text);
        // Enabling the job choice and the command text follows the radio selection through
        // update-UI events, so they are sent before checking.
        dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_EQ(dialog.GetTitle(), "Edit Post-backup action: ");
        EXPECT_EQ(dialog.m_actionRadioBox->GetSelection(), c.item) << c.text;
        if (c.chosenJob)
            EXPECT_EQ(dialog.m_jobChoice->GetStringSelection(), c.chosenJob) << c.text;
        else
            EXPECT_EQ(dialog.m_jobChoice->GetSelection(), wxNOT_FOUND) << c.text;
        EXPECT_EQ(dialog.m_commandText->GetValue(), c.command) << c.text;
        // The job choice is enabled only on item 3, and the command text only on item 4.
        EXPECT_EQ(dialog.m_jobChoice->IsEnabled(), c.item == 3) << c.text;
        EXPECT_EQ(dialog.m_commandText->IsEnabled(), c.item == 4) << c.text;
        EXPECT_EQ(RunModal(dialog, [&] { Press(dialog.m_buttonSizerOK); }), wxID_OK);
        EXPECT_EQ(dialog.GetAction(), c.afterOk) << c.text;
    }
}

TEST_F(BackupActionDialogTest, TheJobChoiceListsTheOtherJobsInListOrder)
{
    TestActionDialog forEdited(nullptr, "Add Pre-backup action: ", &edited, "");
    // For the edited Photos job, only Documents and Music are offered, in the order they were
    // added.
    EXPECT_EQ(forEdited.m_jobChoice->GetStrings(), wxArrayString(2, std::vector<wxString>{"Documents", "Music"}.data()));
    // A job without a title matches none of the listed jobs, so all three are offered.
    Job fresh;
    TestActionDialog forNew(nullptr, "Add Pre-backup action: ", &fresh, "");
    EXPECT_EQ(forNew.m_jobChoice->GetCount(), 3u);
}

TEST_F(BackupActionDialogTest, ChoosingAJobOrACommandBuildsItsText)
{
    TestActionDialog dialog(nullptr, "Add Post-backup action: ", &edited, "");
    // Choosing command and typing a text builds "action: command:" followed by that text on OK.
    dialog.m_actionRadioBox->SetSelection(4);
    dialog.m_commandText->SetValue("rsync -a -qvfile /mnt/copy");
    EXPECT_EQ(RunModal(dialog, [&] { Press(dialog.m_buttonSizerOK); }), wxID_OK);
    EXPECT_EQ(dialog.GetAction(), "action: command:rsync -a -qvfile /mnt/copy");

    // Cancel gives an empty action even though the dialog opened with logoff.
    TestActionDialog cancelled(nullptr, "Add Post-backup action: ", &edited, "action: logoff");
    EXPECT_EQ(RunModal(cancelled, [&] { Press(cancelled.m_buttonSizerCancel); }), wxID_CANCEL);
    EXPECT_EQ(cancelled.GetAction(), "");
}

TEST_F(BackupActionDialogTest, EscapeCancelsAsCancelDoes)
{
    TestActionDialog dialog(nullptr, "Add Post-backup action: ", &edited, "action: logoff");
    dialog.m_actionRadioBox->SetSelection(4);
    dialog.m_commandText->SetValue("rsync -a -qvfile /mnt/copy");
    // Escape in the command text ends the dialog as Cancel does, and the typed command is
    // discarded.
    EXPECT_EQ(RunModal(dialog, [&] { quorvel::test::PressEscape(dialog.m_commandText); }), wxID_CANCEL);
    EXPECT_EQ(dialog.GetAction(), "");
}

// The action is kept in the job file, which cannot hold such a character.
TEST_F(BackupActionDialogTest, ACommandWithAControlCharacterIsRefusedAndTheDialogStaysOpen)
{
    // Code point 7 is a control character. wxTEST_DIALOG expects the refusal message as the modal
    // answer to pressing OK.
    TestActionDialog dialog(nullptr, "Add Post-backup action: ", &edited, "");
    dialog.m_actionRadioBox->SetSelection(4);
    const int result = RunModal(dialog, [&] {
        // The value is set while the dialog is modal, so that OK's check runs on the running
        // dialog.
        dialog.m_commandText->SetValue(wxString("notify-send ") + wxUniChar(7));
        wxTEST_DIALOG(Press(dialog.m_buttonSizerOK),
                      quorvel::test::ExpectMessage(
                          "The command can't contain control characters other than tabs and line breaks."));
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(dialog.GetAction(), "");
        // A tab is allowed, so this command is accepted and ends the dialog with OK.
        dialog.m_commandText->SetValue("notify-send\tdone");
        Press(dialog.m_buttonSizerOK);
    });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(dialog.GetAction(), "action: command:notify-send\tdone");
}

// The dialog opens at least at its own size, and larger where its choices
// or a long job title need it: nothing is cut off.
TEST_F(BackupActionDialogTest, ShownNothingIsClippedOrOverlapping)
{
    // The long title widens the job choice. TearDown removes this job again.
    Job longTitled = Titled("The documents of the household - the letters, the contracts, the bank statements, "
                            "the tax returns and every invoice since the year 2016");
    ASSERT_TRUE(JobManager::Instance()->AddToJobsList(longTitled));
    for (const char* action : {"action: shutdown", "action: job:Music", "action: command:notify-send done"}) {
        SCOPED_TRACE(action);
        TestActionDialog dialog(nullptr, "Edit Post-backup action: ", &edited, action);
        dialog.Show();
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return dialog.IsShownOnScreen(); }));
        // 536x178 is the least size expected, whichever of the three actions the dialog opens
        // with.
        EXPECT_GE(dialog.GetSize().GetWidth(), 536);
        EXPECT_GE(dialog.GetSize().GetHeight(), 178);
        quorvel::test::ExpectNothingClippedOrOverlapping(dialog);
    }
}
