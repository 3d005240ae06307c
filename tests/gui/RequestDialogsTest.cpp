/*
 * Drives each RequestDialogs prompt under the wx dialog-testing hook, which stands in for every
 * modal dialog with an expectation object that checks what the dialog was given and returns the
 * button a user would press. ExpectMessage checks a message box's text, caption, icon bits and
 * missing parent. The local classes in the later tests do the same for the single-choice and file
 * dialogs. Each test then checks what the RequestDialogs call made of that button: true or false,
 * an index, or a path.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "DialogTesting.h"
#include "gui/dialogs/RequestDialogs.h"
#include "platform/ExactFileNames.h"

namespace {

// A fresh RequestDialogs per test; it keeps nothing between prompts that the tests rely on.
class RequestDialogsTest : public quorvel::test::DialogTest {
protected:
    RequestDialogs dialogs;
};

// A message box: checks what it shows and closes it with `button`.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog> {
public:
    // `icon` is compared against the style's icon bits only, and `button` is what the message box
    // returns as if the user pressed it.
    ExpectMessage(const wxString& text, const wxString& caption, long icon, int button)
        : text(text), caption(caption), icon(icon), button(button)
    {
    }

protected:
    // The returned value becomes the result of the dialog's ShowModal, so it decides what the code
    // under test sees.
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), text);
        EXPECT_EQ(dialog->GetTitle(), caption);
        // Masking with wxICON_MASK keeps the other style bits, such as the wxYES_NO of a question,
        // out of the comparison.
        EXPECT_EQ(dialog->GetMessageDialogStyle() & wxICON_MASK, icon);
        // The prompts are expected to open without a parent window.
        EXPECT_EQ(dialog->GetParent(), nullptr);
        return button;
    }

private:
    wxString text;
    wxString caption;
    long icon;
    int button;
};

}  // namespace

// Each RequestPrompts::Icon value must reach the box as its wx flag: Error as wxICON_ERROR,
// Information as wxICON_INFORMATION.
TEST_F(RequestDialogsTest, MessagesShowTheirTextCaptionAndIcon)
{
    wxTEST_DIALOG(dialogs.ShowMessage("Quorvel can only view snapshots of files. Please select a file.", "Quorvel",
                                      RequestPrompts::Icon::Error),
                  ExpectMessage("Quorvel can only view snapshots of files. Please select a file.", "Quorvel",
                                wxICON_ERROR, wxID_OK));
    wxTEST_DIALOG(dialogs.ShowMessage("Snapshot restored successfully: \"/tmp/a.txt\"", "Snapshot Restore Complete!",
                                      RequestPrompts::Icon::Information),
                  ExpectMessage("Snapshot restored successfully: \"/tmp/a.txt\"", "Snapshot Restore Complete!",
                                wxICON_INFORMATION, wxID_OK));
}

TEST_F(RequestDialogsTest, AYesNoQuestionIsYesOnlyForYes)
{
    const struct {
        int button;
        bool yes;
    } cases[] = {{wxID_YES, true}, {wxID_NO, false}, {wxID_CANCEL, false}};
    for (const auto& c : cases) {
        // Starting from the opposite of the expected answer makes the check fail if AskYesNo's
        // result is never assigned.
        bool answer = !c.yes;
        // The question is expected to carry the information icon, not a question icon.
        wxTEST_DIALOG(answer = dialogs.AskYesNo("Would you like to select the job it belongs to?", "Confirmation: "),
                      ExpectMessage("Would you like to select the job it belongs to?", "Confirmation: ",
                                    wxICON_INFORMATION, c.button));
        EXPECT_EQ(answer, c.yes);
    }
}

TEST_F(RequestDialogsTest, TheJobChoiceListsTheTitlesAndGivesTheChosenIndex)
{
    class PickSecond : public wxExpectModalBase<wxSingleChoiceDialog> {
    public:
        explicit PickSecond(bool confirm) : confirm(confirm) {}

    protected:
        int OnInvoked(wxSingleChoiceDialog* dialog) const override
        {
            EXPECT_EQ(dialog->GetTitle(), "Existing Jobs");
            EXPECT_TRUE(dialog->GetWindowStyle() & wxRESIZE_BORDER);
            // The selection is set before the dialog ends, so ChooseOne must read it after the
            // dialog closes.
            dialog->SetSelection(1);
            return confirm ? wxID_OK : wxID_CANCEL;
        }

    private:
        bool confirm;
    };
    const std::vector<wxString> titles = {"Outer", "Inner"};
    // -2 is neither the chosen index 1 nor the -1 of a cancel, so each check proves an assignment
    // happened.
    int chosen = -2;
    wxTEST_DIALOG(chosen = dialogs.ChooseOne("Select the job associated with the file: ", "Existing Jobs", titles),
                  PickSecond(true));
    // OK gives the index of the second title, "Inner"; Cancel gives -1 even though row 1 was
    // selected.
    EXPECT_EQ(chosen, 1);
    wxTEST_DIALOG(chosen = dialogs.ChooseOne("Select the job associated with the file: ", "Existing Jobs", titles),
                  PickSecond(false));
    EXPECT_EQ(chosen, -1);
}

TEST_F(RequestDialogsTest, TheSaveDialogProposesTheFileAndAsksBeforeReplacing)
{
    class CancelSave : public wxExpectModalBase<wxFileDialog> {
    protected:
        int OnInvoked(wxFileDialog* dialog) const override
        {
            EXPECT_EQ(dialog->GetMessage(), "Select a location to save \"report.txt\" to: ");
            EXPECT_EQ(dialog->GetWildcard(), "TXT files (*.txt)|*.txt");
            // wxFD_SAVE makes it a save dialog, and wxFD_OVERWRITE_PROMPT has it ask before
            // replacing an existing file.
            EXPECT_TRUE(dialog->HasFlag(wxFD_SAVE));
            EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
            return wxID_CANCEL;
        }
    };
    // Starting from a non-empty value proves the cancelled dialog cleared the result.
    wxString chosen = "stale";
    wxTEST_DIALOG(chosen = dialogs.ChooseSaveLocation("Select a location to save \"report.txt\" to: ", "report.txt",
                                                      "TXT files (*.txt)|*.txt"),
                  CancelSave());
    EXPECT_TRUE(chosen.empty()) << "a cancelled save dialog gives no place";
}

// The name proposed for a file whose name is no text is its shown form.
TEST_F(RequestDialogsTest, TheSaveDialogProposesANameThatIsNoTextAsItIsShown)
{
    class CancelSave : public wxExpectModalBase<wxFileDialog> {
    protected:
        int OnInvoked(wxFileDialog* dialog) const override
        {
            // The expected name is the escaped form with a literal backslash, the way NameOfBytes
            // shows the raw byte, not the byte itself.
            EXPECT_EQ(dialog->GetFilename(), "caf\\xE9.txt");
            return wxID_CANCEL;
        }
    };
    wxTEST_DIALOG(dialogs.ChooseSaveLocation("Save", platform::NameOfBytes("caf\xE9.txt"), "TXT files (*.txt)|*.txt"),
                  CancelSave());
}
