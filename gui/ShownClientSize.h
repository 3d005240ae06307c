#pragma once

// The toolkit keeps one size of a window manager's decorations for each
// kind of window and sizes a window with them. Where it knows none (no
// window of the kind was on the screen yet, or the window manager reported
// none for a window the program hid: openbox does so as it lets go of it),
// it takes the decorations for nothing, and once the window manager tells
// them as the window appears it keeps the window's outer size and takes
// them out of its client area: the window opens that much smaller than
// another opening of it.

class wxTopLevelWindow;

// Gives `window` the client size it has now once more each time it is
// shown, whatever the toolkit believed of the decorations meanwhile.
void KeepClientSizeWhenShown(wxTopLevelWindow& window);
