/*
 * Returns the text unchanged for a server without markup; otherwise builds a copy in which '&',
 * '<' and '>' become entities, so "a<b" gives "a&lt;b".
 */
#include "core/ui/NotificationBody.h"

wxString NotificationBody(const wxString& text, bool serverReadsMarkup)
{
    if (!serverReadsMarkup)
        return text;
    wxString body;
    body.reserve(text.length());
    for (const wxUniChar character : text) {
        if (character == '&')
            body += "&amp;";
        else if (character == '<')
            body += "&lt;";
        else if (character == '>')
            body += "&gt;";
        else
            body += character;
    }
    return body;
}
