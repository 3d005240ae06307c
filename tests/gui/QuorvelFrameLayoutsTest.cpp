// The main window's saved layouts, driven through View > Layout on the real
// window: saving under a name, loading after the program has started again
// from its settings file, and deleting in "Manage Layouts".

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <wx/aui/aui.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "QuestionExpectations.h"
#include "app/QuorvelFrame.h"
#include "core/ConfigManager.h"
#include "core/InterfaceManager.h"
#include "core/Manager.h"
#include "core/SettingsFileParser.h"
#include "gui/dialogs/LayoutsDialog.h"
#include "WindowCommands.h"

using quorvel::test::ExpectMessage;
using quorvel::test::ExpectTextEntry;
using quorvel::test::FindChild;
using Texts = std::vector<wxString>;

namespace {

// Where a pane is and whether it is shown, as the docking manager keeps it.
struct PaneState {
    // Copied from wxAuiPaneInfo: the pane's name, whether it is shown, and its dock direction,
    // layer, row and position.
    wxString name;
    bool shown;
    int direction;
    int layer;
    int row;
    int position;

    bool operator==(const PaneState& other) const
    {
        // std::tie compares all six fields, so two arrangements are equal only when every pane
        // matches, in the manager's order.
        return std::tie(name, shown, direction, layer, row, position) ==
               std::tie(other.name, other.shown, other.direction, other.layer, other.row, other.position);
    }
};

std::ostream& operator<<(std::ostream& out, const PaneState& pane)
{
    // Printed by gtest when a comparison fails, as the name, shown or hidden, then
    // direction/layer/row/position.
    return out << pane.name << (pane.shown ? " shown" : " hidden") << " dock " << pane.direction << "/" << pane.layer
               << "/" << pane.row << "/" << pane.position;
}

using PaneStates = std::vector<PaneState>;

// The real main window with its layout menus and panes in reach.
class LayoutsFrame : public QuorvelFrame {
public:
    using AppFrame::m_auiManager;
    using AppFrame::m_backupsPanel;
    using AppFrame::m_manageToolbar;
    using AppFrame::m_menuLayoutLoad;
    using AppFrame::m_navigationPanel;

    // FindItem looks the item up by its label and yields wxNOT_FOUND when there is none, which
    // Send rejects.
    void SaveCurrent() { Send(m_menuLayout->FindItem("Save Current")); }
    void Manage() { Send(m_menuLayout->FindItem("Manage")); }
    // Positions count from 0 in the Load submenu, which the tests expect to list layouts in saving
    // order.
    void Load(size_t position) { Send(m_menuLayoutLoad->FindItemByPosition(position)->GetId()); }

    PaneStates Panes()
    {
        PaneStates states;
        // Kept in the manager's own order, which the comparisons of whole arrangements rely on.
        wxAuiPaneInfoArray& panes = m_auiManager.GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
            const wxAuiPaneInfo& pane = panes[i];
            states.push_back({pane.name, pane.IsShown(), pane.dock_direction, pane.dock_layer, pane.dock_row,
                              pane.dock_pos});
        }
        return states;
    }

    Texts LoadLabels() const
    {
        Texts labels;
        // GetItemLabelText drops mnemonic markers and anything after a tab, so these are labels as
        // the user reads them; "Tab Ctrl+Q" thus shows that no tab reached the menu label.
        for (const wxMenuItem* item : m_menuLayoutLoad->GetMenuItems())
            labels.push_back(item->GetItemLabelText());
        return labels;
    }

    // The Load items that carry a check mark after the window's update.
    Texts CheckedLoadItems()
    {
        wxUpdateUIEvent update(wxID_ANY);
        // Calls the frame's update handler directly, so the check marks are current without
        // waiting for idle time.
        OnUpdateUI(update);
        Texts checked;
        for (const wxMenuItem* item : m_menuLayoutLoad->GetMenuItems()) {
            if (item->IsChecked())
                checked.push_back(item->GetItemLabelText());
        }
        return checked;
    }

private:
    void Send(int id)
    {
        // A failed assertion here returns only from Send, and no command is sent.
        ASSERT_NE(id, wxNOT_FOUND);
        quorvel::test::SendMenuCommand(*this, id);
    }
};

// Works "Manage Layouts" as a user would: checks the listed names, that
// "Delete" waits for a selection, then selects `name` and presses "Delete"
// (whose question the caller answers).
class ManageLayouts : public wxExpectModalBase<LayoutsDialog, ManageLayouts> {
public:
    ManageLayouts(Texts listed, wxString name) : listed(std::move(listed)), name(std::move(name)) {}

protected:
    int OnInvoked(LayoutsDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Manage Layouts");
        auto* list = FindChild<wxListBox>(dialog);
        auto* remove = FindChild<wxButton>(dialog);
        if (!list || !remove) {
            ADD_FAILURE() << "no list or no button";
            return wxID_CANCEL;
        }
        EXPECT_EQ(remove->GetLabel(), "Delete");
        EXPECT_EQ(Items(*list), listed);
        EXPECT_EQ(list->GetSelection(), wxNOT_FOUND) << "nothing is selected at first";
        // Runs the update-UI handlers so the Delete button's enabled state follows the current
        // selection.
        dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(remove->IsEnabled()) << "nothing to delete without a selection";

        // The true argument makes the search case sensitive, so "wide" does not match "Wide".
        const int position = list->FindString(name, true);
        if (position == wxNOT_FOUND) {
            ADD_FAILURE() << name << " is not listed";
            return wxID_CANCEL;
        }
        list->SetSelection(position);
        dialog->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(remove->IsEnabled());
        // The first press meets the No answer the caller queued, so the list must be unchanged;
        // the second press meets Yes.
        quorvel::test::Press(remove);
        // The first answer is No: the list stays; the second is Yes.
        EXPECT_EQ(Items(*list), listed);
        quorvel::test::Press(remove);
        Texts left = listed;
        // Only the first equal entry is removed; the name was found above, so the iterator is
        // valid.
        left.erase(std::find(left.begin(), left.end(), name));
        EXPECT_EQ(Items(*list), left);
        // Cancel closes the dialog; the deletion has already taken effect.
        return wxID_CANCEL;
    }

private:
    static Texts Items(const wxListBox& list)
    {
        Texts items;
        for (unsigned i = 0; i < list.GetCount(); ++i)
            items.push_back(list.GetString(i));
        return items;
    }

    Texts listed;
    wxString name;
};

// The question before a layout is deleted, answered with `answer`.
class ExpectDeleteQuestion : public wxExpectModalBase<wxMessageDialog, ExpectDeleteQuestion> {
public:
    explicit ExpectDeleteQuestion(int answer) : answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override
    {
        EXPECT_EQ(box->GetMessage(), "Do you want to delete the layout?");
        EXPECT_EQ(box->GetTitle(), "Confirm");
        // The mask keeps only these button bits, so the box must offer exactly Yes and No, without
        // Cancel or OK.
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL | wxOK), wxYES_NO);
        return answer;
    }

private:
    int answer;
};

class QuorvelFrameLayoutsTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Every pane and tool bar is shown and no layout is current, so each test starts from the
        // same arrangement.
        for (const char* key : {"ShowJobsManager", "ShowBackupsManager", "ShowNavigation", "ShowStatusBar",
                                "ShowCreateToolbar", "ShowManageToolbar", "ShowBackupsToolbar"})
            Config().SetBool(key, true);
        Config().SetCurrentLayout(wxString());
        frame = new LayoutsFrame;
    }

    void TearDown() override
    {
        // The frame is null once DestroyFrame has run and no new frame was made.
        if (frame)
            DestroyFrame();
        DialogTest::TearDown();
    }

    void DestroyFrame()
    {
        frame->Destroy();
        // Top-level windows are deleted during idle processing, so the frame is really gone before
        // the next step.
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }

    // Ends the window as the program's end does (it writes the settings
    // file), forgets the settings held in memory and starts again from the
    // file, as the next start of the program does.
    void Restart()
    {
        DestroyFrame();
        // A name no layout has, so a current layout seen after the restart can only have come from
        // the settings file.
        Config().SetCurrentLayout("not a layout");
        Manager::Instance()->AddInterfaceManager(new InterfaceManager);
        SettingsFileParser::LoadSettings();
        frame = new LayoutsFrame;
    }

    void SaveAs(const wxString& name) { wxTEST_DIALOG(frame->SaveCurrent(), ExpectTextEntry(name)); }

    static ConfigManager& Config() { return *Manager::Instance()->GetConfigManager(); }
    static Texts SavedNames()
    {
        // Names as stored, so "Tab\tCtrl+Q" keeps its tab here while its menu label reads "Tab
        // Ctrl+Q".
        Texts names;
        for (const InterfaceManager::Layout& layout : InterfaceManager::Instance()->GetLayouts())
            names.push_back(layout.first);
        return names;
    }
    static std::string SettingsFile()
    {
        const wxString path = SettingsFileParser::SettingsFilePath();
        // Empty when the file is missing, so a search for a name then finds nothing.
        return wxFileExists(path) ? quorvel::test::ReadBytes(path) : std::string();
    }

    LayoutsFrame* frame = nullptr;
};

TEST_F(QuorvelFrameLayoutsTest, SavedLayoutsComeBackAfterARestartAndEachLoadGivesBackItsPanes)
{
    // The arrangement SetUp gives, captured before anything is saved.
    const PaneStates standard = frame->Panes();
    SaveAs("Standard");
    EXPECT_EQ(frame->LoadLabels(), Texts{"Standard"});
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"Standard"}) << "a saved layout becomes the current one";
    // Searched in the raw file straight after the save, before any restart.
    EXPECT_NE(SettingsFile().find("name=\"Standard\""), std::string::npos) << "written at once";

    // Another arrangement: the navigation pane and a tool bar hidden, the
    // backups pane docked on the left.
    frame->m_auiManager.GetPane(frame->m_navigationPanel).Hide();
    frame->m_auiManager.GetPane(frame->m_manageToolbar).Hide();
    frame->m_auiManager.GetPane(frame->m_backupsPanel).Left();
    // Update lays the panes out again, so the arrangement saved next is the one the window shows.
    frame->m_auiManager.Update();
    const PaneStates tools = frame->Panes();
    ASSERT_NE(tools, standard);
    SaveAs("R&D Tools");
    // The panes are unchanged, so the tools arrangement is now stored under both "R&D Tools" and
    // "Tab\tCtrl+Q".
    SaveAs("Tab\tCtrl+Q");
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"Tab Ctrl+Q"}) << "a tab in a name starts no shortcut";
    // Differs from "R&D Tools" only in letter case, yet is saved and listed.
    SaveAs("r&d tools");
    EXPECT_EQ(frame->LoadLabels(), (Texts{"Standard", "R&D Tools", "Tab Ctrl+Q", "r&d tools"}))
        << "a name in other letter case is a layout of its own, and '&' shows as typed";
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"r&d tools"});

    // A snapshot of the file, compared after three saves that must not change it.
    const std::string written = SettingsFile();
    // An exact repeat of an existing name is refused with this message and this title.
    wxTEST_DIALOG(frame->SaveCurrent(), ExpectTextEntry("R&D Tools"),
                  ExpectMessage("That Layout name already exists.", "Error: Layout Name Already Exists"));
    wxTEST_DIALOG(frame->SaveCurrent(), ExpectTextEntry("Standard", true));
    wxTEST_DIALOG(frame->SaveCurrent(), ExpectTextEntry(wxString()));
    EXPECT_EQ(SavedNames(), (Texts{"Standard", "R&D Tools", "Tab\tCtrl+Q", "r&d tools"}));
    EXPECT_EQ(frame->LoadLabels(), (Texts{"Standard", "R&D Tools", "Tab Ctrl+Q", "r&d tools"}));
    EXPECT_EQ(Config().GetCurrentLayout(), "r&d tools");
    EXPECT_EQ(SettingsFile(), written) << "a refused or cancelled save writes nothing";

    // "r&d tools" was saved with the tools arrangement, so that is what the restarted window
    // should show.
    Restart();
    EXPECT_EQ(frame->LoadLabels(), (Texts{"Standard", "R&D Tools", "Tab Ctrl+Q", "r&d tools"}))
        << "in the order of saving";
    EXPECT_EQ(Config().GetCurrentLayout(), "r&d tools");
    EXPECT_EQ(frame->Panes(), tools) << "the layout current at the end is applied at the start";
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"r&d tools"});

    // Position 0 is "Standard", the first layout saved.
    frame->Load(0);
    EXPECT_EQ(frame->Panes(), standard);
    EXPECT_EQ(Config().GetCurrentLayout(), "Standard");
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"Standard"});

    frame->Load(1);
    EXPECT_EQ(frame->Panes(), tools);
    EXPECT_EQ(Config().GetCurrentLayout(), "R&D Tools");
    EXPECT_EQ(frame->CheckedLoadItems(), Texts{"R&D Tools"});
}

TEST_F(QuorvelFrameLayoutsTest, ManageLayoutsDeletesOnlyTheChosenLayoutAfterAskingAndForgetsItForGood)
{
    // "Wide" and "wide" differ only in letter case, so deleting one must leave the other.
    SaveAs("Wide");
    SaveAs("R&D");
    SaveAs("wide");
    ASSERT_EQ(Config().GetCurrentLayout(), "wide");

    wxTEST_DIALOG(frame->Manage(), ManageLayouts(Texts{"Wide", "R&D", "wide"}, "wide"),
                  ExpectDeleteQuestion(wxID_NO), ExpectDeleteQuestion(wxID_YES));
    EXPECT_EQ(SavedNames(), (Texts{"Wide", "R&D"}));
    EXPECT_EQ(frame->LoadLabels(), (Texts{"Wide", "R&D"}));
    // The deleted layout's name stays current, but no Load item carries it any more, so none is
    // checked.
    EXPECT_EQ(Config().GetCurrentLayout(), "wide") << "the current name is left as it was";
    EXPECT_TRUE(frame->CheckedLoadItems().empty()) << "the current layout is gone";
    const std::string written = SettingsFile();
    EXPECT_EQ(written.find("name=\"wide\""), std::string::npos) << "written at once";
    EXPECT_NE(written.find("name=\"Wide\""), std::string::npos);

    // A name holding '&' must still remove its own menu item, although the label shows the
    // character as typed.
    wxTEST_DIALOG(frame->Manage(), ManageLayouts(Texts{"Wide", "R&D"}, "R&D"), ExpectDeleteQuestion(wxID_NO),
                  ExpectDeleteQuestion(wxID_YES));
    EXPECT_EQ(frame->LoadLabels(), Texts{"Wide"}) << "a name with '&' finds its own item";

    // Deleted layouts must not come back from the file, and no Load item is checked, just as
    // before the restart.
    Restart();
    EXPECT_EQ(SavedNames(), Texts{"Wide"});
    EXPECT_EQ(frame->LoadLabels(), Texts{"Wide"});
    EXPECT_TRUE(frame->CheckedLoadItems().empty());
}

}  // namespace
