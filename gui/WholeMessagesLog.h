#pragma once

#include <wx/log.h>

// The program's log target for what it tells the user through wxLogError
// and the like: the messages logged together (the Settings' Save may log one
// for the autostart box and one for the file manager's box) are shown in
// one message box, each whole in a paragraph of its own. The toolkit's own
// box for several messages shows only the last, cut at the box's width, and
// hides the others behind "Details", so that the file a message names was
// never seen whole. Names in the messages are shown as every message box of
// the program shows them (platform::ShownText).
class WholeMessagesLog : public wxLogGui {
private:
    void DoShowSingleLogMessage(const wxString& message, const wxString& title, int style) override;
    void DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt& severities,
                                   const wxArrayLong& times, const wxString& title, int style) override;
};
