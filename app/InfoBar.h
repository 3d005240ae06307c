#pragma once

#include <wx/infobar.h>

class wxStaticText;

// The strip under the job list in which short messages appear. The text is
// wrapped to the width it has, between words but never inside a quoted
// name that fits on a line, again whenever the strip's width changes, and
// the strip takes the height of all its lines.
class InfoBar : public wxInfoBarGeneric {
public:
    InfoBar(wxWindow* parent, wxWindowID id);

    void ShowMessage(const wxString& msg, int flags = wxICON_INFORMATION) override;

private:
    void OnSize(wxSizeEvent& event);
    void WrapText();
    // The width the text has beside the strip's other controls.
    int TextWidth(const wxStaticText& text) const;
    wxStaticText* Text() const;

    // The message shown, not wrapped.
    wxString m_message;
    int m_wrappedWidth = -1;
};
