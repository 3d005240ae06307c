// The column settings: the choice of the job list's shown columns, its
// buttons, and what OK and Cancel store.

#include "DialogTesting.h"
#include "DialogLayout.h"

#include <array>

#include <wx/msgdlg.h>

#include "core/ConfigManager.h"
#include "core/Manager.h"
#include "gui/dialogs/ColumnSettingsDialog.h"

using quorvel::test::Press;
using quorvel::test::RunModal;
using Checks = ColumnChoices::Checks;

namespace {

// The config keys in the same order as the dialog's list items, so index i of a Checks array pairs
// with kKeys[i]. The list's item 2, "Next Backup At", matches NextBackupAtColumnVisible, and SetUp
// and Stored both rely on this order.
const char* const kKeys[] = {"TitleColumnVisible",         "DescriptionColumnVisible",
                             "NextBackupAtColumnVisible",  "FolderColumnVisible",
                             "NextBackupTypeColumnVisible", "ActiveScheduleColumnVisible",
                             "StatusColumnVisible"};

ConfigManager& Config()
{
    return *Manager::Instance()->GetConfigManager();
}

// The question of Cancel with no column checked.
class ExpectCancelQuestion : public wxExpectModalBase<wxMessageDialog, ExpectCancelQuestion> {
public:
    explicit ExpectCancelQuestion(int button) : button(button) {}

protected:
    // Checks the question's text and title and that it offers Yes and No, then answers with the
    // button given at construction, as if the user had chosen it.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), "No columns have been selected!\nAre you sure you want to cancel?");
        EXPECT_EQ(dialog->GetTitle(), "Confirm Selection:");
        EXPECT_TRUE(dialog->GetMessageDialogStyle() & wxYES_NO);
        return button;
    }

private:
    int button;
};

// Exposes the generated base's controls so tests can check items and press buttons directly, and
// adds helpers that read the list and refresh the enabled states.
class TestColumns : public ColumnSettingsDialog {
public:
    using ColumnSettingsDialog::ColumnSettingsDialog;
    using ColumnSettingsDialogBase::m_cancelButton;
    using ColumnSettingsDialogBase::m_columnsList;
    using ColumnSettingsDialogBase::m_hideButton;
    using ColumnSettingsDialogBase::m_okButton;
    using ColumnSettingsDialogBase::m_resetButton;
    using ColumnSettingsDialogBase::m_showButton;

    // Reads the check marks by index into a Checks array; the list must hold at least as many
    // items as Checks has entries.
    ColumnChoices::Checks Checked() const
    {
        ColumnChoices::Checks checks{};
        for (unsigned index = 0; index < checks.size(); ++index)
            checks[index] = m_columnsList->IsChecked(index);
        return checks;
    }
    // Runs the update-UI handlers of the dialog and all its children; the tests call it before
    // reading any button's enabled state.
    void Update() { UpdateWindowUI(wxUPDATE_UI_RECURSE); }
    // Selects the item as a click would.
    void SelectItem(int index)
    {
        m_columnsList->SetSelection(index);
        wxCommandEvent event(wxEVT_LISTBOX, m_columnsList->GetId());
        event.SetEventObject(m_columnsList);
        event.SetInt(index);
        // SetSelection sends no event, so the listbox event is built and sent by hand, which runs
        // the dialog's selection handler as a real click would.
        m_columnsList->ProcessWindowEvent(event);
        Update();
    }
};

class ColumnSettingsDialogTest : public quorvel::test::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Defaults are loaded first and then every column key is set true, so each test starts
        // with all seven columns shown and changes only the ones it names.
        Config().LoadDefaults();
        for (const char* key : kKeys)
            Config().SetBool(key, true);
    }

    static Checks Stored()
    {
        ColumnChoices::Checks checks{};
        for (size_t index = 0; index < checks.size(); ++index) {
            bool shown = false;
            // A key that cannot be read fails the expectation, naming the key.
            EXPECT_TRUE(Config().GetBool(kKeys[index], shown)) << kKeys[index];
            checks[index] = shown;
        }
        return checks;
    }
};

}  // namespace

TEST_F(ColumnSettingsDialogTest, TheListOpensWithTheColumnsShownNowAndOkStoresTheChoice)
{
    // Hiding Description (1) and Status (6) gives the starting pattern {1,0,1,1,1,1,0} checked
    // below.
    Config().SetBool("DescriptionColumnVisible", false);
    Config().SetBool("StatusColumnVisible", false);
    TestColumns dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Columns");
    ASSERT_EQ(dialog.m_columnsList->GetCount(), 7u);
    EXPECT_EQ(dialog.m_columnsList->GetString(2), "Next Backup At");
    EXPECT_EQ(dialog.Checked(), (Checks{true, false, true, true, true, true, false}));

    EXPECT_EQ(RunModal(dialog, [&] {
                  // Unchecking Title (0) and checking Status (6) before OK should store
                  // {0,0,1,1,1,1,1}.
                  dialog.m_columnsList->Check(0, false);
                  dialog.m_columnsList->Check(6, true);
                  Press(dialog.m_okButton);
              }),
              wxID_OK);
    EXPECT_EQ(Stored(), (Checks{false, false, true, true, true, true, true}));
}

TEST_F(ColumnSettingsDialogTest, ShowAndHideActOnTheSelectedColumnAndResetShowsAll)
{
    Config().SetBool("FolderColumnVisible", false);
    TestColumns dialog(nullptr);
    dialog.Update();
    // With nothing selected, both buttons are enabled, yet pressing them must leave the checks as
    // loaded, with only Folder (3) unchecked.
    EXPECT_TRUE(dialog.m_showButton->IsEnabled() && dialog.m_hideButton->IsEnabled()) << "nothing selected";
    Press(dialog.m_hideButton);  // nothing selected: nothing changes
    Press(dialog.m_showButton);
    EXPECT_EQ(dialog.Checked(), (Checks{true, true, true, false, true, true, true}));

    dialog.SelectItem(1);
    EXPECT_TRUE(dialog.m_hideButton->IsEnabled());
    // A selected checked item leaves only Hide enabled; once Hide unchecks it, Update swaps which
    // of the two buttons is enabled.
    EXPECT_FALSE(dialog.m_showButton->IsEnabled());
    Press(dialog.m_hideButton);
    dialog.Update();
    EXPECT_FALSE(dialog.m_columnsList->IsChecked(1));
    EXPECT_TRUE(dialog.m_showButton->IsEnabled());
    EXPECT_FALSE(dialog.m_hideButton->IsEnabled());

    dialog.SelectItem(3);
    Press(dialog.m_showButton);
    EXPECT_TRUE(dialog.m_columnsList->IsChecked(3));

    // Reset must check every item even when all of them were unchecked.
    for (unsigned index = 0; index < 7; ++index)
        dialog.m_columnsList->Check(index, false);
    Press(dialog.m_resetButton);
    EXPECT_EQ(dialog.Checked(), (Checks{true, true, true, true, true, true, true}));
}

TEST_F(ColumnSettingsDialogTest, WithNoColumnCheckedOkIsOffAndCancelAsksFirst)
{
    TestColumns dialog(nullptr);
    for (unsigned index = 0; index < 7; ++index)
        dialog.m_columnsList->Check(index, index == 4);
    dialog.Update();
    EXPECT_TRUE(dialog.m_okButton->IsEnabled());
    dialog.m_columnsList->Check(4, false);
    dialog.Update();
    EXPECT_FALSE(dialog.m_okButton->IsEnabled()) << "the last shown column was unchecked";

    EXPECT_EQ(RunModal(dialog, [&] {
                  // Answering No keeps the dialog modal; the second Cancel, answered Yes, ends it
                  // with wxID_CANCEL.
                  wxTEST_DIALOG(Press(dialog.m_cancelButton), ExpectCancelQuestion(wxID_NO));
                  EXPECT_TRUE(dialog.IsModal()) << "No keeps the dialog open";
                  wxTEST_DIALOG(Press(dialog.m_cancelButton), ExpectCancelQuestion(wxID_YES));
              }),
              wxID_CANCEL);
    // Cancel stores nothing: the all-true values from SetUp remain, although the list had every
    // item unchecked.
    EXPECT_EQ(Stored(), (Checks{true, true, true, true, true, true, true})) << "nothing stored";
}

TEST_F(ColumnSettingsDialogTest, CancelWithAColumnCheckedEndsAtOnceAndStoresNothing)
{
    TestColumns dialog(nullptr);
    EXPECT_EQ(RunModal(dialog, [&] {
                  dialog.m_columnsList->Check(0, false);
                  dialog.m_columnsList->Check(2, false);
                  Press(dialog.m_cancelButton);
              }),
              wxID_CANCEL);
    // Two columns were unchecked before Cancel, yet the stored values stay as SetUp left them.
    EXPECT_EQ(Stored(), (Checks{true, true, true, true, true, true, true}));
}

// The dialog cannot be resized: every button must fit in it.
TEST_F(ColumnSettingsDialogTest, ShownNothingIsClippedOrOverlapping)
{
    TestColumns dialog(nullptr);
    dialog.Show();
    // The yield processes pending events, so the shown dialog is laid out before the controls'
    // rectangles are measured.
    wxYield();
    quorvel::test::ExpectNothingClippedOrOverlapping(dialog);
}
