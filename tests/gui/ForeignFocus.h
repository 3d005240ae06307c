#pragma once

class wxWindow;

namespace quorvel::test {

// Another program on the tests' display shows a window, takes the keyboard
// focus for it and goes, as xdotool or a program a test started does: the
// focus falls back to the root window. False when the display could not be
// reached or the window was not shown.
bool AnotherProgramTakesTheFocusAndGoes();

// True when the display's keyboard focus is in the shown top-level
// `window`: on its own window or on a window inside it. Also for the
// toolkit's own message boxes, of which the program knows no focus.
bool HoldsTheDisplaysFocus(const wxWindow& window);

}  // namespace quorvel::test
