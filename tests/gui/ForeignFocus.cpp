#include "ForeignFocus.h"

// Only here: the X headers define names (None, Status, Bool) that other
// headers use.
#include <X11/Xlib.h>

namespace quorvel::test {

bool AnotherProgramTakesTheFocusAndGoes()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 50, 50, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    XWindowAttributes attributes{};
    const bool shown = XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    // As a program that has no time of a user's action of its own asks.
    if (shown)
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    // Its window goes with its connection.
    XCloseDisplay(display);
    return shown;
}

}  // namespace quorvel::test
