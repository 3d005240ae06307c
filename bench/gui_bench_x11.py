"""The X display as bench/run-gui-bench sees it: the program's windows found
by title, clicks and keys sent as a user's (XTEST), and a watcher that
stamps, from a connection of its own, when pop-up windows (menus) are mapped
and unmapped and when the program answers a ping.

The ping is the one a window manager sends (_NET_WM_PING): the toolkit
answers it from its event loop, so its round trip is the time the program's
event loop takes to come round; a busy GUI thread delays it by as long as it
keeps the loop from running. Python's standard library only: libX11 and
libXtst through ctypes."""

import ctypes
import ctypes.util
import os
import select
import threading
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_CLIENT_MESSAGE = 33
_MAP_NOTIFY = 19
_UNMAP_NOTIFY = 18
_IS_VIEWABLE = 2
_REVERT_TO_PARENT = 2
_CURRENT_TIME = 0


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _MapEvent(ctypes.Structure):
    # XMapEvent and XUnmapEvent share this layout up to `window`; the last
    # field is override_redirect for a map, from_configure for an unmap.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", Window), ("window", Window), ("flag", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("map", _MapEvent), ("pad", ctypes.c_long * 24)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XInternAtom.restype = Atom
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_Attributes)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
_x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
_x11.XRaiseWindow.argtypes = [ctypes.c_void_p, Window]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# A window that goes away between two requests would otherwise end this
# process through Xlib's default error handler.
_x11.XInitThreads()  # before any other call: the watcher's thread has a connection of its own
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
_x11.XSetErrorHandler(_ERROR_HANDLER)

_MODIFIERS = {"ctrl": "Control_L", "alt": "Alt_L", "shift": "Shift_L"}


class TopWindow:
    def __init__(self, window, name, x, y, width, height):
        self.id, self.name, self.x, self.y, self.width, self.height = window, name, x, y, width, height

    def __repr__(self):
        return f"<window 0x{self.id:x} {self.name!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class Display:
    """A connection for finding windows and sending input; used by one
    thread."""

    def __init__(self):
        self.handle = _x11.XOpenDisplay(None)
        if not self.handle:
            raise RuntimeError("cannot open the display " + os.environ.get("DISPLAY", "(none)"))
        self.root = _x11.XDefaultRootWindow(self.handle)

    def close(self):
        _x11.XCloseDisplay(self.handle)
        self.handle = None

    def visible_windows(self):
        """The viewable children of the root window (no window manager: the
        programs' top-level windows), with their titles."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self.handle, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            _x11.XFree(children)
        found = []
        for window in ids:
            attributes = _Attributes()
            if not _x11.XGetWindowAttributes(self.handle, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != _IS_VIEWABLE:
                continue
            name = ctypes.c_char_p()
            title = ""
            if _x11.XFetchName(self.handle, window, ctypes.byref(name)) and name.value is not None:
                title = name.value.decode("latin-1")
                _x11.XFree(name)
            found.append(TopWindow(window, title, attributes.x, attributes.y, attributes.width, attributes.height))
        return found

    def find(self, title):
        for window in self.visible_windows():
            if window.name == title:
                return window
        return None

    def wait_for(self, title, limit, alive=lambda: True):
        """The visible window of that title, once it shows; None after
        `limit` seconds or when `alive()` turns false."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and alive():
            window = self.find(title)
            if window:
                return window
            time.sleep(0.02)
        return None

    def wait_gone(self, title, limit):
        """True once no visible window has that title."""
        return self._wait_until(lambda: not self.find(title), limit)

    def wait_gone_window(self, window, limit):
        """True once `window` is no longer visible."""
        return self._wait_until(lambda: all(each.id != window.id for each in self.visible_windows()), limit)

    def _wait_until(self, condition, limit):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.02)
        return False

    def focus(self, window):
        _x11.XRaiseWindow(self.handle, window.id)
        _x11.XSetInputFocus(self.handle, window.id, _REVERT_TO_PARENT, _CURRENT_TIME)
        _x11.XSync(self.handle, 0)

    def click(self, x, y):
        _xtst.XTestFakeMotionEvent(self.handle, -1, x, y, 0)
        _xtst.XTestFakeButtonEvent(self.handle, 1, 1, 0)
        _xtst.XTestFakeButtonEvent(self.handle, 1, 0, 0)
        _x11.XFlush(self.handle)

    def key(self, combination):
        """Presses and releases keys such as "ctrl+f", "Return", "Escape"."""
        names = [_MODIFIERS.get(part, part) for part in combination.split("+")]
        codes = []
        for name in names:
            code = _x11.XKeysymToKeycode(self.handle, _x11.XStringToKeysym(name.encode()))
            if not code:
                raise ValueError("no key for " + name)
            codes.append(code)
        for code in codes:
            _xtst.XTestFakeKeyEvent(self.handle, code, 1, 0)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self.handle, code, 0, 0)
        _x11.XFlush(self.handle)


class Watcher(threading.Thread):
    """Stamps, on a connection of its own, every pop-up window mapped or
    unmapped on the root window, and pings one program window every
    `interval` seconds, keeping each ping's round trip."""

    def __init__(self, interval=0.01):
        super().__init__(daemon=True)
        self.handle = _x11.XOpenDisplay(None)
        if not self.handle:
            raise RuntimeError("cannot open the display")
        self.root = _x11.XDefaultRootWindow(self.handle)
        self.protocols = _x11.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        self.ping_atom = _x11.XInternAtom(self.handle, b"_NET_WM_PING", 0)
        _x11.XSelectInput(self.handle, self.root, _SUBSTRUCTURE_NOTIFY_MASK)
        _x11.XSync(self.handle, 0)
        self.interval = interval
        self.lock = threading.Condition()
        self.popups = []  # (time, window, mapped)
        self.pings = []  # (sent, round trip in seconds)
        self.ping_window = None
        self.outstanding = None  # (stamp, time sent)
        self.next_ping = 0.0
        self.stamp = 1
        self.stopped = False

    def ping(self, window):
        """Pings `window` from now on (None: no more)."""
        with self.lock:
            self.ping_window = window.id if window else None
            self.outstanding = None

    def stop(self):
        self.stopped = True
        self.join()

    def wait_popup_event(self, since, mapped, limit, window=None):
        """The first pop-up map (or unmap) stamped after `since`, of
        `window` when given: (time, window); None when none comes within
        `limit` seconds."""
        deadline = time.monotonic() + limit
        with self.lock:
            while True:
                found = self._popup_event_locked(since, mapped, window)
                if found or time.monotonic() >= deadline:
                    return found
                self.lock.wait(min(0.05, max(0.0, deadline - time.monotonic())))

    def _popup_event_locked(self, since, mapped, window):
        for stamp, popup, was_mapped in self.popups:
            if stamp >= since and was_mapped == mapped and (window is None or popup == window):
                return stamp, popup
        return None

    def pings_between(self, begin, end):
        """Round trips of the pings that were under way at some time between
        `begin` and `end` (a gap that began before still counts whole), and
        the age at `end` of one still unanswered (0 when none)."""
        with self.lock:
            trips = [trip for sent, trip in self.pings if sent <= end and sent + trip >= begin]
            waiting = 0.0
            if self.outstanding and self.outstanding[1] <= end:
                waiting = end - self.outstanding[1]
            return trips, waiting

    def run(self):
        descriptor = _x11.XConnectionNumber(self.handle)
        event = _Event()
        overrides = set()
        while not self.stopped:
            self._send_ping_when_due()
            select.select([descriptor], [], [], self.interval / 2)
            while _x11.XPending(self.handle):
                _x11.XNextEvent(self.handle, ctypes.byref(event))
                now = time.monotonic()
                if event.type == _MAP_NOTIFY and event.map.flag:
                    overrides.add(event.map.window)
                    self._note_popup(now, event.map.window, True)
                elif event.type == _UNMAP_NOTIFY and event.map.window in overrides:
                    self._note_popup(now, event.map.window, False)
                elif event.type == _CLIENT_MESSAGE and event.client.data[0] == self.ping_atom:
                    self._note_pong(now, event.client.data[1])
        _x11.XCloseDisplay(self.handle)

    def _note_popup(self, now, window, mapped):
        with self.lock:
            self.popups.append((now, window, mapped))
            self.lock.notify_all()

    def _note_pong(self, now, stamp):
        with self.lock:
            if self.outstanding and self.outstanding[0] == stamp:
                self.pings.append((self.outstanding[1], now - self.outstanding[1]))
                self.outstanding = None
                self.next_ping = now + self.interval

    def _send_ping_when_due(self):
        with self.lock:
            if self.ping_window is None or self.outstanding:
                return
            now = time.monotonic()
            if now < self.next_ping:
                return
            self.stamp += 1
            self.outstanding = (self.stamp, now)
            window = self.ping_window
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self.protocols
        event.client.format = 32
        event.client.data[0] = self.ping_atom
        event.client.data[1] = self.stamp
        event.client.data[2] = window
        _x11.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.handle)
