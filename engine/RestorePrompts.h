#pragma once

// The questions a restore asks the user: where to restore, and whether to
// write into a folder that exists already. The windows register the real
// dialogs at start-up; tests register answers of their own. The questions
// are asked on the GUI thread; a worker waits for the answer.

#include <wx/string.h>

class RestorePrompts {
public:
    enum class Answer { Yes, No, Cancel };

    // The chosen folder, or empty text when the user cancelled.
    virtual wxString ChooseFolder(const wxString& message, bool stayOnTop) = 0;
    virtual Answer Ask(const wxString& message, const wxString& caption) = 0;

    // Registers the prompts (not owned); returns the previous ones.
    static RestorePrompts* Register(RestorePrompts* prompts);
    // The registered prompts, or nullptr: then every question counts as
    // cancelled.
    static RestorePrompts* Current();

protected:
    ~RestorePrompts() = default;
};
