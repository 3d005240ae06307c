// The main window kept on top while a request from outside opens a window.

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "core/InterfaceManager.h"
#include "core/ui/Installed.h"
#include "core/ui/MainWindowView.h"
#include "gui/MainWindowOnTop.h"
#include "support/EventLoop.h"
#include "support/TempDirTest.h"

namespace {

// A shown frame that stands for the main window.
class MainFrame : public wxFrame, public MainWindowView {
public:
    // Shown at once, so the stay-on-top flag is set on a visible frame.
    MainFrame() : wxFrame(nullptr, wxID_ANY, "Quorvel") { Show(); }
    void SetJobCellText(const wxString&, const wxString&, unsigned) override {}
    void ShowInfoMessage(const wxString&, int) override {}
    void ClearJobList() override {}
    void SetStatusBarText(const wxString&, int) override {}
    void RemoveLoadLayoutMenuItem(const wxString&) override {}
};

class MainWindowOnTopTest : public quorvel::test::TempDirTest {};

}  // namespace

TEST_F(MainWindowOnTopTest, TheMainWindowIsOnTopForTheScopeOnly)
{
    ASSERT_NE(InterfaceManager::Instance(), nullptr);
    auto* frame = new MainFrame;
    Installed<MainWindowView> mainInstalled(*frame);
    MainWindowOnTop attention;
    Installed<MainWindowAttention> attentionInstalled(attention);
    {
        // While this scope object lives, the main frame carries wxSTAY_ON_TOP.
        const MainWindowAttention::OnTopScope onTop;
        EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
        MainWindowAttention::FlashActiveWindowWithCurrent();
    }
    // Leaving the scope removes the flag again.
    EXPECT_FALSE(frame->HasFlag(wxSTAY_ON_TOP));
    // The view is uninstalled before the frame is destroyed, so none installed refers to it.
    mainInstalled.Uninstall();
    frame->Destroy();
    quorvel::test::DrainEventLoop();
}

// With no main window view installed, keeping it on top, releasing it and flashing must all
// complete without effect or failure.
TEST_F(MainWindowOnTopTest, WithoutAMainWindowNothingHappens)
{
    MainWindowOnTop attention;
    attention.KeepMainWindowOnTop(true);
    attention.KeepMainWindowOnTop(false);
    attention.FlashActiveWindow();
}
