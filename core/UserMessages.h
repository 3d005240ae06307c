#pragma once

// How code below the windows tells the user something. The GUI registers the
// real messages (message boxes) at start-up; with none registered a message
// goes nowhere. GUI thread only.

#include <atomic>

#include <wx/string.h>

class UserMessages {
public:
    // Shows an error message and returns when the user has read it.
    virtual void ShowError(const wxString& text) = 0;

    // Makes `messages` (not owned; nullptr for none) the program's messages
    // and returns the ones registered before.
    static UserMessages* Register(UserMessages* messages) { return Registered().exchange(messages); }

    // Shows the error through the registered messages, when there are any.
    static void Error(const wxString& text)
    {
        if (UserMessages* messages = Registered().load())
            messages->ShowError(text);
    }

protected:
    ~UserMessages() = default;

private:
    static std::atomic<UserMessages*>& Registered()
    {
        static std::atomic<UserMessages*> registered{nullptr};
        return registered;
    }
};
