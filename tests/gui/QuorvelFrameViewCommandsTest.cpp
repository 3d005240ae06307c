// The main window's View toggles and its Help menu, driven by their menu
// commands on the real window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "QuestionExpectations.h"
#include "WindowCommands.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "gui/ResourcePaths.h"
#include "gui/dialogs/AboutDialog.h"
#include "support/CurrentFolderScope.h"
#include "support/EnvironmentScope.h"
#include "support/RecordingSystemActions.h"

using quorvel::test::RecordingSystemActions;
using quorvel::test::ExpectDialogOf;

namespace {

// The real main window with its View and Help menus in reach.
class ViewFrame : public QuorvelFrame {
public:
    using AppFrame::m_auiManager;
    using AppFrame::m_statusBar;

    // A toggle of the View menu and the window it shows and hides.
    struct Toggle {
        const char* name;
        wxMenuItem* item;
        wxWindow* window;
        const char* setting;
    };
    std::vector<Toggle> Toggles()
    {
        return {
            {"Navigate", m_menuItemNavigateWindow, m_navigationPanel, "ShowNavigation"},
            {"Jobs", m_menuItemJobsWindow, m_jobsPanel, "ShowJobsManager"},
            {"Backups", m_menuItemBackupsWindow, m_backupsPanel, "ShowBackupsManager"},
            {"Create", m_menuItemCreateToolbar, m_createToolbar, "ShowCreateToolbar"},
            {"Manage", m_menuItemManageToolbar, m_manageToolbar, "ShowManageToolbar"},
            {"Backups tool bar", m_menuItemBackupsToolbar, m_backupsToolbar, "ShowBackupsToolbar"},
        };
    }
    wxMenuItem* StatusBarItem() { return m_menuItemShowStatusBar; }
    wxMenuItem* HelpItem(const char* label) { return m_menuHelp->FindItem(m_menuHelp->FindItem(label)); }

    void Menu(wxMenuItem* item)
    {
        ASSERT_NE(item, nullptr);
        quorvel::test::SendMenuCommand(*this, item->GetId());
    }
    void UpdateMenus()
    {
        wxUpdateUIEvent update(wxID_ANY);
        OnUpdateUI(update);
    }
    bool Shown(wxWindow* window) { return m_auiManager.GetPane(window).IsShown(); }
    // The lowest edge of the shown panes, where the docking manager put them.
    int PanesBottom()
    {
        int bottom = 0;
        wxAuiPaneInfoArray& panes = m_auiManager.GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
            if (panes[i].IsShown())
                bottom = std::max(bottom, panes[i].rect.GetBottom());
        }
        return bottom;
    }
};

// Points the program's resource folder elsewhere for the scope.
class ResourceFolderScope : public quorvel::test::EnvironmentScope {
public:
    explicit ResourceFolderScope(const wxString& folder) : EnvironmentScope(kResourceFolderVariable, folder) {}
};

class QuorvelFrameViewCommandsTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        systemInstalled = Installed<SystemActions>(system);
        for (const char* key : {"ShowJobsManager", "ShowBackupsManager", "ShowNavigation", "ShowStatusBar",
                                "ShowCreateToolbar", "ShowManageToolbar", "ShowBackupsToolbar"})
            Config().SetBool(key, true);
        Config().SetCurrentLayout(wxString());
        frame = new ViewFrame;
        frame->SetSize(800, 600);
    }

    void TearDown() override
    {
        if (frame)
            DestroyFrame();
        systemInstalled.Uninstall();
        DialogTest::TearDown();
    }

    void DestroyFrame()
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }

    static ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }

    ViewFrame* frame = nullptr;
    RecordingSystemActions system;
    Installed<SystemActions> systemInstalled;
};

TEST_F(QuorvelFrameViewCommandsTest, EachPaneAndToolBarToggleHidesThenShowsItsWindowAndStoresNothing)
{
    for (const ViewFrame::Toggle& toggle : frame->Toggles()) {
        SCOPED_TRACE(toggle.name);
        frame->Menu(toggle.item);
        EXPECT_FALSE(frame->Shown(toggle.window));
        frame->UpdateMenus();
        EXPECT_FALSE(toggle.item->IsChecked()) << "the check mark follows";
        for (const ViewFrame::Toggle& other : frame->Toggles()) {
            if (other.window != toggle.window) {
                EXPECT_TRUE(frame->Shown(other.window)) << other.name << " is left alone";
            }
        }

        frame->Menu(toggle.item);
        EXPECT_TRUE(frame->Shown(toggle.window));
        frame->UpdateMenus();
        EXPECT_TRUE(toggle.item->IsChecked());
    }

    for (const ViewFrame::Toggle& toggle : frame->Toggles())
        frame->Menu(toggle.item);
    frame->Menu(frame->StatusBarItem());
    for (const ViewFrame::Toggle& toggle : frame->Toggles()) {
        bool shown = false;
        EXPECT_TRUE(Config().GetBool(toggle.setting, shown) && shown) << toggle.setting << " is not changed";
    }
    bool barShown = false;
    EXPECT_TRUE(Config().GetBool("ShowStatusBar", barShown) && barShown);
    EXPECT_FALSE(wxFileExists(SettingsFileParser::SettingsFilePath())) << "no settings file is written";

    // The next start follows the stored settings, not the toggles.
    DestroyFrame();
    Manager::Instance()->AddInterfaceManager(new InterfaceManager);
    SettingsFileParser::LoadSettings();
    frame = new ViewFrame;
    for (const ViewFrame::Toggle& toggle : frame->Toggles())
        EXPECT_TRUE(frame->Shown(toggle.window)) << toggle.name;
    EXPECT_TRUE(frame->m_statusBar->IsShown());
}

TEST_F(QuorvelFrameViewCommandsTest, HidingAndShowingTheStatusBarLaysThePanesOutAgainAtOnce)
{
    ASSERT_TRUE(frame->m_statusBar->IsShown());
    const int withBar = frame->PanesBottom();

    frame->Menu(frame->StatusBarItem());
    EXPECT_FALSE(frame->m_statusBar->IsShown());
    frame->UpdateMenus();
    EXPECT_FALSE(frame->StatusBarItem()->IsChecked());
    EXPECT_GT(frame->PanesBottom(), withBar) << "the panes take the bar's room";

    frame->Menu(frame->StatusBarItem());
    EXPECT_TRUE(frame->m_statusBar->IsShown());
    frame->UpdateMenus();
    EXPECT_TRUE(frame->StatusBarItem()->IsChecked());
    EXPECT_EQ(frame->PanesBottom(), withBar);
}

TEST_F(QuorvelFrameViewCommandsTest, TheUsersGuideIsOpenedByItsFullPathFromTheResourceFolderOnly)
{
    // The guide the build puts into its resource folder.
    const wxString built = ResourcePath("help/UsersGuide.html");
    ASSERT_TRUE(wxFileExists(built)) << built;

    // A guide in the current folder is never the one opened.
    WriteFile("elsewhere/help/UsersGuide.html", "<html>planted</html>");
    WriteFile("elsewhere/UsersGuide.html", "<html>planted</html>");
    WriteFile("resources/help/UsersGuide.html", "<html>guide</html>");
    quorvel::test::CurrentFolderScope current(PathOf("elsewhere"));
    {
        ResourceFolderScope resources(PathOf("resources"));
        frame->Menu(frame->HelpItem("User's Guide"));
    }
    {
        WriteFile("empty/placeholder", "");
        ResourceFolderScope resources(PathOf("empty"));
        wxTEST_DIALOG(frame->Menu(frame->HelpItem("User's Guide")),
                      quorvel::test::ExpectMessage("The user's guide could not be opened: " + PathOf("empty") +
                                                   "/help/UsersGuide.html is missing."));
    }

    const std::vector<RecordingSystemActions::Call> calls = system.Calls();
    ASSERT_EQ(calls.size(), 1u) << "a missing guide opens nothing";
    EXPECT_EQ(calls[0].what, "Open");
    ASSERT_EQ(calls[0].arguments.size(), 1u);
    EXPECT_TRUE(wxIsAbsolutePath(calls[0].arguments[0]));
    EXPECT_TRUE(wxFileName(calls[0].arguments[0]).SameAs(wxFileName(PathOf("resources/help/UsersGuide.html"))))
        << calls[0].arguments[0];
}

TEST_F(QuorvelFrameViewCommandsTest, HelpItemsWithoutAnAddressOrAnUpdaterAreDisabledAndDoNothing)
{
    frame->UpdateMenus();
    for (const char* label : {"Support", "Mastodon", "Check for Updates"}) {
        SCOPED_TRACE(label);
        wxMenuItem* item = frame->HelpItem(label);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->IsEnabled());
        // Sent all the same (by a key or a script), the command opens
        // nothing: the strict dialog hook fails on any window it shows.
        frame->Menu(item);
    }
    EXPECT_TRUE(frame->HelpItem("User's Guide")->IsEnabled());
    EXPECT_TRUE(frame->HelpItem("About")->IsEnabled());
    EXPECT_TRUE(system.Calls().empty());
}

TEST_F(QuorvelFrameViewCommandsTest, AboutShowsTheAboutBox)
{
    wxTEST_DIALOG(frame->Menu(frame->HelpItem("About")), ExpectDialogOf<AboutDialog>(wxID_OK));
}

}  // namespace
