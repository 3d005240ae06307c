#pragma once

// Modal dialogs shown for real and answered from the display's keyboard, as
// a user answers them: each key typed once its dialog has the keyboard.

#include <chrono>
#include <vector>

#include <wx/defs.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "support/UnexpectedDialogs.h"

namespace quorvel::test {

// While it lives, the modal dialogs titled `title` are shown for real, and
// each in turn is answered with the next of `keys`, typed on the display's
// keyboard once the dialog holds the display's keyboard focus, or when the
// wait for that is over. For suites whose names end in `Keyboard`.
class KeyboardAnswers {
public:
    // Not a key: the dialog is closed as the window manager's close button
    // closes it. A dialog still open after the wait limit fails the test
    // and is answered Cancel.
    static constexpr int kCloseButton = -1;

    // A key, held with `modifiers` (Alt+Y answers a message box's Yes).
    struct Key {
        Key(int code, int modifiers = wxMOD_NONE) : code(code), modifiers(modifiers) {}
        int code;
        int modifiers;
    };

    KeyboardAnswers(const wxString& title, std::vector<Key> keys);
    ~KeyboardAnswers();
    KeyboardAnswers(const KeyboardAnswers&) = delete;
    KeyboardAnswers& operator=(const KeyboardAnswers&) = delete;

    // For each dialog answered so far, whether it had the keyboard.
    const std::vector<bool>& TookTheKeyboard() const { return tookTheKeyboard; }

private:
    void AnswerNext();

    std::vector<Key> keys;
    std::vector<wxWeakRef<wxDialog>> opened;
    std::vector<bool> tookTheKeyboard;
    std::chrono::steady_clock::time_point waitingSince;
    // The dialog closed by its close button, while it is still open.
    wxWeakRef<wxDialog> closing;
    std::chrono::steady_clock::time_point closedAt;
    ModalOnPurpose allowance;
    wxTimer answering;
};

}  // namespace quorvel::test
