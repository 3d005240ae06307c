// The questions as the user sees them, answered through wx's testing hook.

#include <gtest/gtest.h>

#include "gui/dialogs/UserQuestionDialogs.h"
#include "QuestionExpectations.h"

using quorvel::test::ExpectQuestion;
using quorvel::test::ExpectTextEntry;

namespace {

// One UserQuestionDialogs object serves every question asked in a test.
class UserQuestionDialogsTest : public quorvel::test::DialogTest {
protected:
    UserQuestionDialogs questions;
};

}  // namespace

TEST_F(UserQuestionDialogsTest, TheQuestionReturnsTheButtonAndTheCheckBox)
{
    const struct {
        int button;
        bool tick;
    } cases[] = {{wxID_YES, false}, {wxID_YES, true}, {wxID_NO, false}, {wxID_NO, true}, {wxID_CANCEL, true}};
    for (const auto& each : cases) {
        // Each failure names the button id and tick state of its case.
        SCOPED_TRACE(testing::Message() << each.button << " " << each.tick);
        UserQuestions::Answer answer;
        wxTEST_DIALOG(answer = questions.AskWithCheckBox("Create Full Backup?", "Confirm Selection:"),
                      ExpectQuestion("Create Full Backup?", each.button, each.tick));
        EXPECT_EQ(answer.yes, each.button == wxID_YES);
        EXPECT_EQ(answer.dontShowAgain, each.tick);
    }
}

TEST_F(UserQuestionDialogsTest, TheTextEntryGivesTheTypedTextOrNothingWhenCancelled)
{
    wxString typed;
    wxTEST_DIALOG(typed = questions.AskText("Enter a new title: ", "Rename Job", "Photos"),
                  ExpectTextEntry("Pictures"));
    EXPECT_EQ(typed, "Pictures");

    wxTEST_DIALOG(typed = questions.AskText("Enter a new title: ", "Rename Job", "Photos"),
                  ExpectTextEntry("Pictures", true));
    EXPECT_TRUE(typed.empty());
}
