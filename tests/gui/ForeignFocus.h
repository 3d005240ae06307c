#pragma once

namespace quorvel::test {

// Another program on the tests' display shows a window, takes the keyboard
// focus for it and goes, as xdotool or a program a test started does: the
// focus falls back to the root window. False when the display could not be
// reached or the window was not shown.
bool AnotherProgramTakesTheFocusAndGoes();

}  // namespace quorvel::test
