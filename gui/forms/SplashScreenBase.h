#pragma once

#include <wx/dialog.h>
#include <wx/statbmp.h>

// The splash screen's form: a borderless dialog showing the program's
// picture, fitted to it and centred on the screen. Mouse and key events are
// passed on unhandled.
class SplashScreenBase : public wxDialog {
public:
    explicit SplashScreenBase(const wxString& title);
    ~SplashScreenBase() override;

protected:
    virtual void OnMouseEvent(wxMouseEvent& event) { event.Skip(); }
    virtual void OnKeyEvent(wxKeyEvent& event) { event.Skip(); }

    wxStaticBitmap* m_bitmap = nullptr;

private:
    void ForwardMouseEvent(wxMouseEvent& event) { OnMouseEvent(event); }
    void ForwardKeyEvent(wxKeyEvent& event) { OnKeyEvent(event); }
};
