#pragma once

// How the program's windows take the keyboard when they open and give
// Escape its meaning.

#include <functional>

class wxButton;
class wxDialog;
class wxListbook;
class wxTopLevelWindow;
class wxWindow;

// Each time `window` is shown, `control` (one of its controls, or none)
// gets the keyboard focus in it, and the window asks to be the active window
// as of the user's last action: a window manager that activated another
// window meanwhile, or no window manager at all, would leave the keys there.
void FocusWhenShown(wxTopLevelWindow& window, wxWindow* control);
// The same with the control that `control` names each time the window is
// shown (none for none).
void FocusWhenShown(wxTopLevelWindow& window, std::function<wxWindow*()> control);
// The same for a window of pages listed in `book`: `firstField` while the
// first page is shown, where the user types first; on another page the list
// of pages, since the field is not shown there.
void FocusWhenShown(wxTopLevelWindow& window, wxListbook& book, wxWindow* firstField);

// Escape typed in `dialog` presses `button` (its Cancel or Close); without
// a button it closes the dialog as its close box does.
void CloseOnEscape(wxDialog& dialog, wxButton* button = nullptr);

// Asks the shown `window` to be the active window, as of the user's last
// action.
void AskToBeActive(wxTopLevelWindow& window);

// The program's shown top-level window that is active now, one that is
// being destroyed left out; none while a window of another program, or a
// message box of the toolkit, is active.
wxTopLevelWindow* ActiveTopLevelWindow();
