#include "ForeignFocus.h"

#include "ManagedWindows.h"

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

bool HoldsTheDisplaysFocus(const wxWindow& window)
{
    const Window own = XWindowOf(window);
    Display* display = XOpenDisplay(nullptr);
    if (!own || !display)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // The toolkit may give the focus to a window of its own inside the
    // top-level one.
    bool inside = false;
    while (focus && focus != PointerRoot && focus != DefaultRootWindow(display) && !inside) {
        inside = focus == own;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        focus = parent;
    }
    XCloseDisplay(display);
    return inside;
}

}  // namespace quorvel::test
