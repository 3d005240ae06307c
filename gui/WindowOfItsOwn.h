#pragma once

class wxTopLevelWindow;

// Makes the dialog `window`, which has no parent, a window of its own for
// the window manager, as a normal window is, with the program's icon. A
// dialog without a parent is taken for a dialog of the whole program, which
// a window manager keeps above every window of the program (openbox does):
// the dialogs and messages opened after it would open below it.
void MakeWindowOfItsOwn(wxTopLevelWindow& window);
