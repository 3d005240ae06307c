/*
 * Shows logged messages in plain message boxes: several messages are joined with a blank line
 * between them and shown as one, so their severities and times go unused.
 */
#include "gui/WholeMessagesLog.h"

#include <wx/msgdlg.h>

#include "platform/ExactFileNames.h"

void WholeMessagesLog::DoShowSingleLogMessage(const wxString& message, const wxString& title, int style)
{
    wxMessageBox(platform::ShownText(message), title, wxOK | style);
}

void WholeMessagesLog::DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& /*severities*/,
                                                 const wxArrayLong& /*times*/, const wxString& title, int style)
{
    wxString text;
    for (const wxString& message : messages) {
        if (!text.empty())
            text += "\n\n";
        text += message;
    }
    DoShowSingleLogMessage(text, title, style);
}
