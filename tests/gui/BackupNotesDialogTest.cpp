// The backup note editor: what it opens with and what it gives back.

#include "DialogTesting.h"
#include "DialogLayout.h"

#include "gui/dialogs/BackupNotesDialog.h"

using quorvel::test::Press;
using quorvel::test::RunModal;

namespace {

// Exposes the generated base class's note text and buttons to the tests.
class TestEditor : public BackupNotesDialog {
public:
    using BackupNotesDialog::BackupNotesDialog;
    using BackupNotesDialogBase::cancelButton;
    using BackupNotesDialogBase::noteText;
    using BackupNotesDialogBase::saveButton;
};

using BackupNotesDialogTest = quorvel::test::DialogTest;

}  // namespace

TEST_F(BackupNotesDialogTest, TheEditorOpensWithTheNoteUnlessTheBackupHasNone)
{
    // Only the exact text "No Notes Saved" opens as an empty note. The lower-case form is shown as
    // it is, so the match is case-sensitive.
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"No Notes Saved", ""},
        {"before the move\nsecond line", "before the move\nsecond line"},
        {"no notes saved", "no notes saved"},
        {"", ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.given);
        TestEditor editor(nullptr, "Backup Note for: Full backup. Created: x. Job: Photos", each.given);
        EXPECT_EQ(editor.GetTitle(), "Backup Note for: Full backup. Created: x. Job: Photos");
        EXPECT_EQ(editor.noteText->GetValue(), each.shown);
        // GetNote stays empty until Save is pressed.
        EXPECT_TRUE(editor.GetNote().empty()) << "nothing saved yet";
    }
}

TEST_F(BackupNotesDialogTest, SaveGivesBackTheTextAndCancelNothing)
{
    // Save gives back exactly what was typed, even an empty text or the placeholder text.
    for (const wxString& typed : {wxString("after the move"), wxString(), wxString("No Notes Saved")}) {
        SCOPED_TRACE(typed);
        TestEditor editor(nullptr, "title", "old note");
        EXPECT_EQ(RunModal(editor, [&] {
                      // ChangeValue replaces the text without sending a text-changed event.
                      editor.noteText->ChangeValue(typed);
                      Press(editor.saveButton);
                  }),
                  wxID_OK);
        EXPECT_EQ(editor.GetNote(), typed);
    }

    // Cancel discards the changed text, and GetNote stays empty.
    TestEditor editor(nullptr, "title", "old note");
    EXPECT_EQ(RunModal(editor, [&] {
                  editor.noteText->ChangeValue("changed");
                  Press(editor.cancelButton);
              }),
              wxID_CANCEL);
    EXPECT_TRUE(editor.GetNote().empty());

    // The close box ends it as Cancel does.
    TestEditor closed(nullptr, "title", "old note");
    // Close ends the modal run with wxID_CANCEL.
    EXPECT_EQ(RunModal(closed, [&] { closed.Close(); }), wxID_CANCEL);
    EXPECT_TRUE(closed.GetNote().empty());
}

TEST_F(BackupNotesDialogTest, ShownNothingIsClippedOrOverlapping)
{
    // wxYield lets the shown editor lay itself out before the layout check.
    TestEditor editor(nullptr, "title", "a note");
    editor.Show();
    wxYield();
    quorvel::test::ExpectNothingClippedOrOverlapping(editor);
}
