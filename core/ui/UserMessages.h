#pragma once

// How code below the windows tells the user something. The program's
// windows install the real messages (message boxes) with
// Installed<UserMessages>; with none installed a message goes nowhere.
//
// Threads: GUI thread only (the implementation shows modal boxes).

#include <wx/string.h>

#include "core/ui/Installed.h"

class UserMessages {
public:
    // Shows an error message under `caption` (the window's own when empty)
    // and returns when the user has read it.
    virtual void ShowError(const wxString& text, const wxString& caption) = 0;

    // Shows the error through the installed messages, when there are any.
    static void Error(const wxString& text, const wxString& caption = wxString())
    {
        if (UserMessages* messages = Installed<UserMessages>::Current())
            messages->ShowError(text, caption);
    }

protected:
    ~UserMessages() = default;
};
