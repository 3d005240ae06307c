// Every dialog and window of the program takes the keyboard when it opens,
// with a sensible control holding it, and Escape typed on the display's
// keyboard does what its Cancel or Close does: while the user worked in the
// main window before, as in the program.

#include "DialogTesting.h"
#include "DisplayKeyboard.h"
#include "EveryDialog.h"
#include "WindowManagerDisplay.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/ModalDialogActivation.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::DialogOpening;
using quorvel::test::DisplayKeyboard;
using quorvel::test::NameOf;
using quorvel::test::RunEventLoopUntil;

namespace {

class DialogKeysKeyboard : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The user works in the main window when a dialog opens.
        mainWindow = new wxFrame(nullptr, wxID_ANY, "Quorvel");
        new wxButton(mainWindow, wxID_ANY, "Main");
        mainWindow->Show();
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*mainWindow));
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
    }

    void TearDown() override
    {
        mainWindow->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    // The dialog is the active window with the keyboard on its sensible
    // control.
    static void ExpectKeyboardOnItsControl(wxDialog& dialog, const DialogOpening& opening)
    {
        wxWindow* const sensible = opening.sensible(&dialog);
        ASSERT_NE(sensible, nullptr);
        EXPECT_TRUE(RunEventLoopUntil([&] { return dialog.IsActive() && wxWindow::FindFocus() == sensible; }))
            << "active " << dialog.IsActive() << ", the keyboard on " << NameOf(wxWindow::FindFocus())
            << " instead of " << NameOf(sensible);
    }

    void Run(const DialogOpening& opening)
    {
        SCOPED_TRACE(opening.name);
        DisplayKeyboard keyboard;
        wxWeakRef<wxDialog> dialog(opening.open());
        if (opening.escaped) {
            const int result = quorvel::test::RunModal(*dialog, [&] {
                ExpectKeyboardOnItsControl(*dialog, opening);
                keyboard.TypeClosing(WXK_ESCAPE);
                EXPECT_TRUE(RunEventLoopUntil([&] { return !dialog->IsModal(); })) << "Escape left it open";
            });
            EXPECT_EQ(result, opening.escaped);
        } else {
            dialog->Show();
            ExpectKeyboardOnItsControl(*dialog, opening);
            keyboard.TypeClosing(WXK_ESCAPE);
            EXPECT_TRUE(RunEventLoopUntil([&] { return !dialog || !dialog->IsShown(); }))
                << "Escape left the window open";
        }
        if (dialog)
            dialog->Destroy();
        quorvel::test::DrainEventLoop();
    }

    // Every dialog of the program in turn.
    void RunEveryOpening()
    {
        quorvel::test::SampleDialogContents contents;
        // As the program has it for its whole run.
        const ModalDialogActivation activation;
        for (const DialogOpening& opening : contents.EveryOpening())
            Run(opening);
    }

    wxFrame* mainWindow = nullptr;
};

}  // namespace

TEST_F(DialogKeysKeyboard, EveryDialogTakesTheKeyboardOnOpeningAndEscapeDoesWhatItsCancelDoes)
{
    RunEveryOpening();
}

// A window manager activates the windows as they appear: the dialogs' own
// asking comes on top of it.
TEST_F(DialogKeysKeyboard, UnderAWindowManagerEveryDialogTakesTheKeyboardOnOpeningAndEscapeDoesWhatItsCancelDoes)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    RunEveryOpening();
}
