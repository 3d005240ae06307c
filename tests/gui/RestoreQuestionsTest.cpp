/*
 * Plays the RestoreQuestions prompts through the wx dialog-testing hook. The overwrite question
 * must turn Yes, No and Cancel into the matching RestorePrompts answer. A cancelled folder dialog
 * must give an empty folder.
 */
#include <gtest/gtest.h>

#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "gui/dialogs/RestoreQuestions.h"
#include "support/TempDirTest.h"

namespace {

class RestoreQuestionsTest : public quorvel::test::TempDirTest {
protected:
    RestoreQuestions questions;
};

}  // namespace

TEST_F(RestoreQuestionsTest, TheOverwriteQuestionAnswersAsTheUserDid)
{
    const struct {
        int button;
        RestorePrompts::Answer expected;
    } cases[] = {
        {wxID_YES, RestorePrompts::Answer::Yes},
        {wxID_NO, RestorePrompts::Answer::No},
        {wxID_CANCEL, RestorePrompts::Answer::Cancel},
    };
    for (const auto& c : cases) {
        // Starting at Yes means the Yes case passes even if Ask never assigns; the No and Cancel
        // cases do check the assignment.
        RestorePrompts::Answer answer = RestorePrompts::Answer::Yes;
        wxTEST_DIALOG(answer = questions.Ask("The destination directory already exists. Overwrite all files?",
                                             "Overwrite warning:"),
                      wxExpectModal<wxMessageDialog>(c.button).Describe("overwrite question"));
        EXPECT_EQ(answer, c.expected);
    }
}

// The native folder dialog gives its folder only from a real answer, so
// only a cancelled one can be played here.
TEST_F(RestoreQuestionsTest, ACancelledFolderDialogGivesNoFolder)
{
    class CancelFolderDialog : public wxExpectModalBase<wxDirDialog> {
    protected:
        int OnInvoked(wxDirDialog*) const override { return wxID_CANCEL; }
    };
    // A non-empty start proves the cancelled dialog cleared the result.
    wxString chosen = "stale";
    wxTEST_DIALOG(chosen = questions.ChooseFolder("Select a destination for the restore:", true), CancelFolderDialog());
    EXPECT_TRUE(chosen.empty());
}
