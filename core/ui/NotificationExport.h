#pragma once

// The text file into which the notifications window exports the
// notifications: a line of 69 hyphens, one line per notification (oldest
// first), a line of 69 hyphens; lines end with CR LF, the text is UTF-8.
// Exporting to a file that exists adds the block after its old content.

#include <string>

#include <wx/datetime.h>
#include <wx/string.h>

#include "core/ui/NotificationsWindow.h"

namespace NotificationExport {

// "QuorvelNotifications-2016-05-01-13-45-09.txt" for that local time.
wxString DefaultFileName(const wxDateTime& when);

// The block that one export adds.
std::string Block(const NotificationQueue& notifications);

// Adds the block to the file at `path`, replacing the file whole, so that a
// failed export leaves it as it was. False when it could not be written
// whole; `why` then tells why.
bool AppendTo(const wxString& path, const NotificationQueue& notifications, wxString& why);

}  // namespace NotificationExport
