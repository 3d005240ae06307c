#pragma once

#include <wx/window.h>
#include <wx/weakref.h>

#include "core/ui/UserQuestions.h"

class wxRichMessageDialog;

// The questions as the user sees them: a rich message box with Yes, No and
// the check box "Don't show this again.", and the toolkit's text-entry box,
// both centred, carrying the program's icon. The main window installs one
// with itself as the parent of the Yes/No questions
// (Installed<UserQuestions>).
class UserQuestionDialogs : public UserQuestions {
public:
    // `parent`: the window the Yes/No questions are centred on, or none.
    explicit UserQuestionDialogs(wxWindow* parent = nullptr) : parent(parent) {}

    Answer AskWithCheckBox(const wxString& question, const wxString& caption) override;
    wxString AskText(const wxString& message, const wxString& caption, const wxString& initial) override;

    // The Yes/No question's box, check box clear, ready to be shown modally.
    static wxRichMessageDialog* NewQuestionDialog(wxWindow* parent, const wxString& question,
                                                  const wxString& caption);

private:
    wxWeakRef<wxWindow> parent;
};
