#pragma once

// The body of a desktop notification, without the windows.

#include <wx/string.h>

// The body that shows `text` as it is. A notification server that announces
// the capability "body-markup" reads the body as markup, in which '&' and
// '<' begin entities and tags (a name like "g&<" made it refuse the body):
// for such a server '&', '<' and '>' are written as entities.
wxString NotificationBody(const wxString& text, bool serverReadsMarkup);
