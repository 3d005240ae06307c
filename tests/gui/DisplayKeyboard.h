#pragma once

// Keys typed on the virtual display's keyboard, as a user types them: the
// toolkit handles each key itself after the program's handlers (a native
// entry's editing, a dialog's moving of the focus, a dialog's Escape).

#include <map>
#include <string>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/uiaction.h>

class wxTopLevelWindow;
class wxWindow;

namespace quorvel::test {

// Each key is waited for until its release has been handled, and what it
// left queued is carried out. For suites whose names end in `Keyboard`.
class DisplayKeyboard {
public:
    DisplayKeyboard();
    ~DisplayKeyboard();
    DisplayKeyboard(const DisplayKeyboard&) = delete;
    DisplayKeyboard& operator=(const DisplayKeyboard&) = delete;

    // The keyboard reaches the window that has the display's input focus:
    // gives it to `window`, failing the test when it does not get it.
    static void Activate(wxTopLevelWindow* window);

    void Type(int key, int modifiers = wxMOD_NONE);
    // The keys one after another without waiting for what each does, as a
    // user types ahead of a window: all of them reach the display before
    // the program handles the first. Returns once each key's release has
    // been handled and what they left queued is carried out. Keys: arrows,
    // Tab, Delete, Return, Home, End.
    void TypeAhead(const std::vector<int>& keys);
    // A key that takes the window away (Escape, Enter on a button): its
    // release goes to no window of the program, so the caller waits for
    // what the key does instead.
    void TypeClosing(int key);

private:
    class ReleaseCounter : public wxEventFilter {
    public:
        int FilterEvent(wxEvent& event) override;
        int Of(int key) const;

    private:
        std::map<int, int> counts;
    };

    ReleaseCounter releases;
    wxUIActionSimulator simulator;
};

// Gives `window` the keyboard focus within its shown top-level window.
void Focus(wxWindow* window);

// The window's name and label, for a failure's message ("none" for none).
std::string NameOf(wxWindow* window);

}  // namespace quorvel::test
