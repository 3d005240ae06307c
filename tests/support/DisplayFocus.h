#pragma once

class wxTopLevelWindow;

namespace quorvel::test {

// Gives the shown `window` the display's keyboard focus, as a user's click
// on it would, and waits until the toolkit reports it active; false when it
// did not become active within the wait limit. It does so whatever earlier
// tests and the programs they started did with the display's focus.
bool GiveKeyboardFocus(wxTopLevelWindow& window);

// Forgets the time of the user's last key or click in this process, as a
// new process has none, by taking the display's current time for it: the
// windows that ask to be active as they open (as the program's do) get the
// focus again, whatever other programs did with it until now.
// StartAsANewProcess calls it.
void ForgetTheUsersLastAction();

}  // namespace quorvel::test
