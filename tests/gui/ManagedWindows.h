#pragma once

// What the window manager of the tests' display makes of the program's
// top-level windows, read from the X server: for tests that run under a
// window manager (WindowManagerDisplay.h).

class wxWindow;

namespace quorvel::test {

// The X window of the shown top-level `window`, also of a message box of
// the toolkit while it is shown; 0 when it has none.
unsigned long XWindowOf(const wxWindow& window);

// True once the window manager has framed the shown `window`: it tells the
// size of the window's decorations.
bool IsFramed(const wxWindow& window);

// True while the X server shows `window`: the window manager has mapped it
// in its frame. A window framed but not yet mapped by the window manager
// may be framed still after it is hidden.
bool IsShownOnDisplay(const wxWindow& window);

// The X window that `window` is a dialog of (its WM_TRANSIENT_FOR); 0 for
// none.
unsigned long TransientFor(const wxWindow& window);

// Asks the shown `window` to close as the window manager's close button
// does (WM_DELETE_WINDOW), also where no window manager runs; false when
// the message could not be sent.
bool AskToCloseAsTheWindowManagerDoes(const wxWindow& window);

// True when the window manager stacks `upper` above `lower`; false also
// while either is not among the windows it manages.
bool StacksAbove(const wxWindow& upper, const wxWindow& lower);

}  // namespace quorvel::test
