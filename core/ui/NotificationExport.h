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

// Adds the block at the end of the file at `path`, in place: through a
// link to its target, keeping the file's mode and its other names. A file
// that is not there yet is written whole under a temporary name first. A
// failed export leaves the file as it was. False when the block could not
// be written whole; `why` then tells why.
bool AppendTo(const wxString& path, const NotificationQueue& notifications, wxString& why);

}  // namespace NotificationExport
