#pragma once

// The desktop's notification server (org.freedesktop.Notifications on the
// session bus), which shows the program's notifications.

// True when the server announces that it reads markup in a notification's
// body ("body-markup"); false without a server, or one that does not
// answer. Asked each time: the desktop may start another server meanwhile.
// GUI thread.
bool NotificationServerReadsBodyMarkup();
