// The program's modeless windows (the past operations, a live log, the
// notifications) under a window manager: the dialogs and messages opened
// after one of them come above it, and a message told while the user works
// in one of them belongs to it.

#include "DialogTesting.h"
#include "ManagedWindows.h"
#include "WindowManagerDisplay.h"

#include <functional>

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include "core/ConfigManager.h"
#include "core/Logger.h"
#include "core/Manager.h"
#include "gui/GtkFunction.h"
#include "gui/GuiUserMessages.h"
#include "gui/dialogs/LogDialog.h"
#include "gui/dialogs/LogListDialog.h"
#include "gui/dialogs/NotificationsDialog.h"
#include "jobs/Job.h"
#include "support/DisplayFocus.h"
#include "support/EventLoop.h"

using quorvel::test::IsFramed;
using quorvel::test::RunEventLoopUntil;
using quorvel::test::StacksAbove;
using quorvel::test::TransientFor;
using quorvel::test::XWindowOf;

namespace {

// How the window manager showed a message box, seen while it was up.
struct ShownMessage {
    bool framed = false;
    unsigned long dialogOf = 0;
    bool above = false;
};

// Shows the error as the program tells one to the user, and looks at how
// the window manager shows its box over `window` before closing it.
ShownMessage TellError(const wxWindow& window)
{
    ShownMessage seen;
    const quorvel::test::ModalOnPurpose shownForReal([&](const wxDialog& opening) {
        auto* box = dynamic_cast<const wxMessageDialog*>(&opening);
        if (!box)
            return false;
        // Inside the box's own loop, once it is up.
        const_cast<wxMessageDialog*>(box)->CallAfter([box, &window, &seen] {
            seen.framed = RunEventLoopUntil([&] { return IsFramed(*box); });
            seen.dialogOf = TransientFor(*box);
            seen.above = RunEventLoopUntil([&] { return StacksAbove(*box, window); });
            constexpr int kGtkResponseOk = -5;
            static const auto respond = LookUpGtk<void (*)(void*, int)>("gtk_dialog_response");
            respond(box->GetHandle(), kGtkResponseOk);
        });
        return true;
    });
    GuiUserMessages().ShowError("\"/home/u/Logs/Docs/a.txt\" could not be opened: xdg-open ended with exit status 4: "
                                "the application for it failed.",
                                "Quorvel");
    return seen;
}

class ModelessWindowsTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        Manager::Instance()->GetConfigManager()->SetString("LogsFolder", Root() + "Logs");
        job.SetTitle("Docs");
        mainWindow = new wxFrame(nullptr, wxID_ANY, "Quorvel");
        wxTheApp->SetTopWindow(mainWindow);
        mainWindow->Show();
    }

    void TearDown() override
    {
        wxTheApp->SetTopWindow(nullptr);
        mainWindow->Destroy();
        quorvel::test::DrainEventLoop();
        DialogTest::TearDown();
    }

    Job job;
    wxFrame* mainWindow = nullptr;
};

}  // namespace

// A window manager keeps a dialog without a parent above every window of
// the program (openbox does): the past operations window is a window of
// its own. The others are the main window's.
TEST_F(ModelessWindowsTest, UnderAWindowManagerDialogsAndMessagesOpenedLaterComeAboveTheModelessWindows)
{
    if (quorvel::test::RanUnderWindowManager())
        return;
    const struct {
        const char* name;
        std::function<wxDialog*()> open;
    } windows[] = {
        {"past operations", [&] { return new LogListDialog(mainWindow, job); }},
        {"live log", [&] { return new LogDialog(mainWindow, "Docs: Full Backup Creation"); }},
        {"notifications",
         [&] { return new NotificationsDialog(mainWindow, Manager::Instance()->GetLogger()->GetNotifications()); }},
    };
    for (const auto& each : windows) {
        SCOPED_TRACE(each.name);
        wxDialog* const window = each.open();
        window->Show();
        // The window asks to be active once shown; the window manager may
        // grant that late, after the main window below took the focus back.
        ASSERT_TRUE(RunEventLoopUntil([&] { return IsFramed(*window) && window->IsActive(); }));

        // Back in the main window, the user opens a dialog there, as File >
        // Restore does.
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*mainWindow));
        wxDialog later(mainWindow, wxID_ANY, "Select any available backup to restore:");
        quorvel::test::RunModal(later, [&] {
            EXPECT_TRUE(RunEventLoopUntil([&] { return IsFramed(later) && StacksAbove(later, *window); }))
                << "the later dialog is below the window";
            later.EndModal(wxID_CANCEL);
        });

        // A failure told while the user works in the window, as the opening
        // of a log file that fails.
        ASSERT_TRUE(quorvel::test::GiveKeyboardFocus(*window));
        const ShownMessage message = TellError(*window);
        EXPECT_TRUE(message.framed);
        EXPECT_EQ(message.dialogOf, XWindowOf(*window)) << "the message belongs to the window";
        EXPECT_TRUE(message.above) << "the message is below the window";

        window->Destroy();
        quorvel::test::DrainEventLoop();
    }
}
