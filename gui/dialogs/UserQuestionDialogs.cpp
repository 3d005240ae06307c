/*
 * Builds and runs the two questions of UserQuestionDialogs. The Yes/No box is made by
 * NewQuestionDialog, shown modally, and then read for both its button and its check box. The text
 * question is an entry box held on the stack, and its text counts only after OK.
 */
#include "gui/dialogs/UserQuestionDialogs.h"

#include <memory>

#include <wx/richmsgdlg.h>
#include <wx/textdlg.h>

#include "gui/Bitmaps.h"
#include "platform/ExactFileNames.h"

wxRichMessageDialog* UserQuestionDialogs::NewQuestionDialog(wxWindow* parent, const wxString& question,
                                                            const wxString& caption)
{
    auto* dialog = new wxRichMessageDialog(parent, platform::ShownText(question), caption,
                                           wxYES_NO | wxICON_INFORMATION | wxCENTRE);
    dialog->SetIcons(LoadMainIcon());
    dialog->ShowCheckBox("Don't show this again.");
    // Without a Cancel the toolkit's box would take Escape for Yes.
    dialog->SetEscapeId(wxID_NO);
    return dialog;
}

UserQuestions::Answer UserQuestionDialogs::AskWithCheckBox(const wxString& question, const wxString& caption)
{
    // The unique_ptr deletes the box once the answer is read. parent is a weak reference, so
    // parent.get() gives null once that window has been destroyed, and the box then has no parent.
    std::unique_ptr<wxRichMessageDialog> dialog(NewQuestionDialog(parent.get(), question, caption));
    Answer answer;
    answer.yes = dialog->ShowModal() == wxID_YES;
    answer.dontShowAgain = dialog->IsCheckBoxChecked();
    return answer;
}

wxString UserQuestionDialogs::AskText(const wxString& message, const wxString& caption, const wxString& initial)
{
    wxTextEntryDialog dialog(nullptr, message, caption, initial, wxTextEntryDialogStyle | wxCENTRE);
    dialog.SetIcons(LoadMainIcon());
    // Cancel, Escape and the close box all give an empty string, the same result as OK on an
    // emptied field.
    return dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
}
