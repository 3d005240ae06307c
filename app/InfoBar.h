#pragma once

#include <wx/containr.h>
#include <wx/infobar.h>

class wxBitmapButton;
class wxDC;
class wxStaticText;

// The strip under the job list in which short messages appear. The text is
// wrapped to the width it has, between words but never inside a quoted
// name that fits on a line, again whenever the strip's width changes, and
// the strip takes the height of all its lines. Tab reaches its close button
// (not the strip itself); with the keyboard on it, the strip draws a solid
// ring around it in a colour that stands out from the strip's (the
// toolkit's own dotted line barely does). Closed from the keyboard, the
// strip gives the keyboard back to the control before it.
class InfoBar : public wxNavigationEnabled<wxInfoBarGeneric> {
public:
    InfoBar(wxWindow* parent, wxWindowID id);

    void ShowMessage(const wxString& msg, int flags = wxICON_INFORMATION) override;
    // The close button takes the strip's colour too.
    bool SetBackgroundColour(const wxColour& colour) override;

private:
    void OnSize(wxSizeEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnCloseButtonFocus(wxFocusEvent& event);
    void OnPaint(wxPaintEvent& event);
    // The ring around the close button while it has the keyboard.
    void DrawFocusRing(wxDC& dc) const;
    void WrapText();
    // The width the text has beside the strip's other controls.
    int TextWidth(const wxStaticText& text) const;
    wxStaticText* Text() const;
    wxBitmapButton* CloseButton() const;
    // The control before the strip that takes the keyboard; none if none.
    wxWindow* ControlBefore() const;

    // The message shown, not wrapped.
    wxString m_message;
    int m_wrappedWidth = -1;
};
