#include "FakeNotificationArea.h"

#include <string>

// Only here: the X headers define names (None, Status, Bool) that other
// headers use.
#include <X11/Xlib.h>

namespace quorvel::test {

struct FakeNotificationArea::Connection {
    Display* display = nullptr;
    Atom selection = 0;
};

FakeNotificationArea::FakeNotificationArea() : connection(new Connection)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    connection->display = display;
    const int screen = DefaultScreen(display);
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, name.c_str(), False);
    connection->selection = selection;
    const Window owner = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    XSync(display, False);
    inPlace = XGetSelectionOwner(display, selection) == owner;
}

FakeNotificationArea::~FakeNotificationArea()
{
    if (!connection->display)
        return;
    // Given up before this returns, so that the next look finds none.
    XSetSelectionOwner(connection->display, connection->selection, None, CurrentTime);
    XSync(connection->display, False);
    XCloseDisplay(connection->display);
}

}  // namespace quorvel::test
