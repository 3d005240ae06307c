// The tests' own hold on the display's keyboard: a test that types gets the
// keyboard for its window whatever ran on the display before it.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include "ForeignFocus.h"
#include "gui/DialogKeys.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

namespace {

// A shown dialog with a button that takes the keys; destroyed with the test.
class KeyTaker {
public:
    explicit KeyTaker(const wxString& title) : dialog(new wxDialog(nullptr, wxID_ANY, title))
    {
        new wxButton(dialog, wxID_ANY, "Keys");
        dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            ++keys;
            event.Skip();
        });
        dialog->Show();
    }
    ~KeyTaker()
    {
        dialog->Destroy();
        quorvel::test::DrainEventLoop();
    }
    KeyTaker(const KeyTaker&) = delete;
    KeyTaker& operator=(const KeyTaker&) = delete;

    wxDialog* dialog;
    int keys = 0;
};

class DisplayFocusKeyboard : public quorvel::test::TempDirTest {};

// The process has had a key of its own, then another program took the focus
// and went, so that the toolkit's time of the user's last action is older
// than the display's last change of focus.
void TypeThenLetAnotherProgramTakeTheFocus()
{
    {
        KeyTaker typedOn("Typed on");
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*typedOn.dialog));
        ASSERT_TRUE(wxUIActionSimulator().Char('a'));
        ASSERT_TRUE(quorvel::test::RunEventLoopUntil([&] { return typedOn.keys > 0; }));
        quorvel::test::DrainEventLoop();
    }
    ASSERT_TRUE(quorvel::test::AnotherProgramTakesTheFocusAndGoes());
}

}  // namespace

TEST_F(DisplayFocusKeyboard, AWindowGetsTheKeyboardAfterAnotherProgramTookItAndWent)
{
    ASSERT_NO_FATAL_FAILURE(TypeThenLetAnotherProgramTakeTheFocus());

    KeyTaker next("Next");
    EXPECT_TRUE(quorvel::test::GiveKeyboardFocus(*next.dialog));
    ASSERT_TRUE(wxUIActionSimulator().Char('b'));
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil([&] { return next.keys > 0; }));
}

// As each test starts, the process forgets its user's last action, as a new
// process has none: a window that asks to be active as it opens, as the
// program's windows do, gets the keyboard although an earlier test typed
// and another program took the focus since.
TEST_F(DisplayFocusKeyboard, AfterTheUsersLastActionIsForgottenAWindowThatAsksToBeActiveGetsTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(TypeThenLetAnotherProgramTakeTheFocus());
    quorvel::test::ForgetTheUsersLastAction();

    KeyTaker next("Next");
    AskToBeActive(*next.dialog);
    // The display's own focus: with the focus on the root window, the
    // toolkit also counts a window under the pointer as active.
    EXPECT_TRUE(quorvel::test::RunEventLoopUntil(
        [&] { return next.dialog->IsActive() && quorvel::test::HoldsTheDisplaysFocus(*next.dialog); }));
}
