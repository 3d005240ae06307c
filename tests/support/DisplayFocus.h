#pragma once

class wxTopLevelWindow;

namespace quorvel::test {

// Gives the shown `window` the display's keyboard focus, as a user's click
// on it would, and waits until the toolkit reports it active; false when it
// did not become active within the wait limit. It does so whatever earlier
// tests and the programs they started did with the display's focus.
bool GiveKeyboardFocus(wxTopLevelWindow& window);

}  // namespace quorvel::test
