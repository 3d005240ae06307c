/*
 * Reads from the X server how the window manager treats the program's top-level windows, and sends
 * one close request the way the window manager would. XWindowOf turns a toolkit window into its X
 * window id through GTK functions looked up at run time, and every other function starts from that
 * id. An id of 0 makes each function return an empty or false answer. Each call opens its own
 * display connection and closes it before returning, so no connection is shared between calls.
 */
#include "ManagedWindows.h"

#include <algorithm>
#include <vector>

#include <dlfcn.h>

#include <wx/window.h>

// Only here: the X headers define names (None, Status, Bool) that other
// headers use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorvel::test {

namespace {

// The values of `window`'s property `name` of type `type`, as the
// protocol's longs; none where it has no such property or is no window.
std::vector<unsigned long> PropertyOf(Window window, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    // A window of 0 skips the connection entirely, so the caller gets an empty vector.
    Display* display = window ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Asks for up to 4096 values of type `type` and leaves the property in place; only a format-32
    // answer is kept.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actualType,
                           &format, &count, &left, &data) == Success &&
        data && format == 32) {
        // Xlib returns format-32 data as an array of C longs, so it is read as unsigned long even
        // where long is 64 bits.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    // Freed even when the format check rejected it.
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return values;
}

Window TheRootWindow()
{
    // The id stays usable after the connection closes, because window ids belong to the server.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 0;
    const Window root = DefaultRootWindow(display);
    XCloseDisplay(display);
    return root;
}

}  // namespace

unsigned long XWindowOf(const wxWindow& window)
{
    // Through the toolkit's own functions: the program has no headers of
    // its own for them.
    using WindowOfWidget = void* (*)(void*);
    using Xid = unsigned long (*)(void*);
    // Both lookups are static, so they run once per process; a null result, as where GTK is not
    // loaded, makes the function return 0.
    static const auto windowOf = reinterpret_cast<WindowOfWidget>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto xid = reinterpret_cast<Xid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    // GTK gives no window for a widget that is not yet realized, so a window that was never shown
    // yields 0.
    void* shown = windowOf && window.GetHandle() ? windowOf(window.GetHandle()) : nullptr;
    return shown && xid ? xid(shown) : 0;
}

bool IsFramed(const wxWindow& window)
{
    const std::vector<unsigned long> sides = PropertyOf(XWindowOf(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // The property holds the left, right, top and bottom extents; an undecorated window reporting
    // {0,0,0,0} does not count as framed.
    return sides.size() == 4 && std::any_of(sides.begin(), sides.end(), [](unsigned long side) { return side; });
}

bool IsShownOnDisplay(const wxWindow& window)
{
    const Window shown = XWindowOf(window);
    Display* display = shown ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return false;
    XWindowAttributes attributes{};
    const bool viewable =
        XGetWindowAttributes(display, shown, &attributes) != 0 && attributes.map_state == IsViewable;
    XCloseDisplay(display);
    return viewable;
}

unsigned long TransientFor(const wxWindow& window)
{
    const std::vector<unsigned long> parent = PropertyOf(XWindowOf(window), "WM_TRANSIENT_FOR", XA_WINDOW);
    return parent.empty() ? 0 : parent.front();
}

bool AskToCloseAsTheWindowManagerDoes(const wxWindow& window)
{
    const Window shown = XWindowOf(window);
    Display* display = shown ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = shown;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // ICCCM layout: data.l[0] holds the protocol atom, and data.l[1] holds the timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A nonzero result means the event was sent, not that the window closed.
    const bool sent = XSendEvent(display, shown, False, NoEventMask, &event) != 0;
    // Pushes the request out before the connection is closed.
    XFlush(display);
    XCloseDisplay(display);
    return sent;
}

bool StacksAbove(const wxWindow& upper, const wxWindow& lower)
{
    // Bottom to top.
    const std::vector<unsigned long> stacking = PropertyOf(TheRootWindow(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    const auto placeOf = [&](const wxWindow& window) {
        return std::find(stacking.begin(), stacking.end(), XWindowOf(window));
    };
    const auto upperAt = placeOf(upper);
    const auto lowerAt = placeOf(lower);
    // The list runs bottom to top, so a later position is higher: with {A, B, C}, C stacks above
    // A.
    return upperAt != stacking.end() && lowerAt != stacking.end() && upperAt > lowerAt;
}

}  // namespace quorvel::test
