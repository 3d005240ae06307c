#include "gui/WholeMessagesLog.h"

#include <wx/msgdlg.h>

void WholeMessagesLog::DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& /*severities*/,
                                                 const wxArrayLong& /*times*/, const wxString& title, int style)
{
    wxString text;
    for (const wxString& message : messages) {
        if (!text.empty())
            text += "\n\n";
        text += message;
    }
    wxMessageBox(text, title, wxOK | style);
}
