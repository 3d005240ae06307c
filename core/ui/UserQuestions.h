#pragma once

// The questions the program asks the user before it acts: a Yes/No question
// with the check box "Don't show this again.", and a line of text to type.
// The program's windows install the real dialogs with
// Installed<UserQuestions>; tests install answers of their own. With none
// installed every question counts as answered No (or cancelled).
//
// Threads: GUI thread only (the dialogs are modal).

#include <wx/string.h>

#include "core/ui/Installed.h"

class UserQuestions {
public:
    struct Answer {
        bool yes = false;
        // The check box "Don't show this again." was ticked on leaving.
        bool dontShowAgain = false;
    };

    // A modal question under `caption` with Yes and No, the information
    // icon and the check box "Don't show this again.", initially clear.
    virtual Answer AskWithCheckBox(const wxString& question, const wxString& caption) = 0;
    // A modal text-entry box starting with `initial`; empty text when the
    // user cancelled.
    virtual wxString AskText(const wxString& message, const wxString& caption, const wxString& initial) = 0;

    // Through the installed questions: No, box clear, when none are installed.
    static Answer AskWithCheckBoxWithCurrent(const wxString& question, const wxString& caption)
    {
        UserQuestions* questions = Installed<UserQuestions>::Current();
        return questions ? questions->AskWithCheckBox(question, caption) : Answer();
    }
    // Through the installed questions: empty text when none are installed.
    static wxString AskTextWithCurrent(const wxString& message, const wxString& caption, const wxString& initial)
    {
        UserQuestions* questions = Installed<UserQuestions>::Current();
        return questions ? questions->AskText(message, caption, initial) : wxString();
    }

protected:
    ~UserQuestions() = default;
};

// The question with memory, asked before a command that the settings may
// ask to confirm. The bool setting `settingKey` (absent reads as false) says
// whether to ask; when it is false the command goes on without a question.
// Otherwise the question is asked; a ticked "Don't show this again." sets
// the setting to false whatever the answer, and only Yes goes on. True when
// the command goes on.
bool ConfirmWithMemory(const wxString& settingKey, const wxString& question, const wxString& caption);
