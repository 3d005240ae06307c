#pragma once

// The questions a restore asks the user: where to restore, and whether to
// write into a folder that exists already. The program's windows install
// the real dialogs with Installed<RestorePrompts>; tests install answers of
// their own. With none installed every question counts as cancelled.
//
// Threads: GUI thread only; a worker that needs an answer hands the question
// to the GUI thread and waits for it.

#include <wx/string.h>

#include "core/ui/Installed.h"

class RestorePrompts {
public:
    enum class Answer { Yes, No, Cancel };

    // The chosen folder, or empty text when the user cancelled.
    virtual wxString ChooseFolder(const wxString& message, bool stayOnTop) = 0;
    virtual Answer Ask(const wxString& message, const wxString& caption) = 0;

    // Through the installed prompts: empty text when none are installed.
    static wxString ChooseFolderWithCurrent(const wxString& message, bool stayOnTop)
    {
        RestorePrompts* prompts = Installed<RestorePrompts>::Current();
        return prompts ? prompts->ChooseFolder(message, stayOnTop) : wxString();
    }
    // Through the installed prompts: Cancel when none are installed.
    static Answer AskWithCurrent(const wxString& message, const wxString& caption)
    {
        RestorePrompts* prompts = Installed<RestorePrompts>::Current();
        return prompts ? prompts->Ask(message, caption) : Answer::Cancel;
    }

protected:
    ~RestorePrompts() = default;
};
