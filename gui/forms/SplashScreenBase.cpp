/*
 * Builds the splash form: a parentless dialog with style 0 on a fixed background colour, holding
 * one static bitmap loaded from the program's pictures. The dialog is fitted to the bitmap and
 * centred. In the constructor, every mouse and key event type in the two lists is bound to a
 * private forwarder that calls the virtual handler, and the destructor unbinds the same lists.
 */
#include "gui/forms/SplashScreenBase.h"

#include <wx/sizer.h>

#include "gui/Bitmaps.h"

namespace {

const wxEventTypeTag<wxMouseEvent> kMouseEvents[] = {
    wxEVT_LEFT_DOWN,  wxEVT_LEFT_UP,  wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
    wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION,      wxEVT_LEFT_DCLICK,
};

const wxEventTypeTag<wxKeyEvent> kKeyEvents[] = {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR};

}  // namespace

SplashScreenBase::SplashScreenBase(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, 0, "dialog")
{
    SetBackgroundColour(wxColour(38, 117, 121));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_bitmap = new wxStaticBitmap(this, wxID_ANY, LoadResourcePicture("Splash.bmp"), wxDefaultPosition, wxDefaultSize, 0,
                                  "staticBitmap");
    // A proportion of 1 together with wxEXPAND lets the bitmap fill the whole dialog.
    sizer->Add(m_bitmap, 1, wxEXPAND, 5);

    SetSizer(sizer);
    Layout();
    // Fitting comes before Centre so that centring uses the dialog's final, bitmap-sized
    // dimensions.
    sizer->Fit(this);
    Centre(wxBOTH);

    // The private forwarders call the virtual OnMouseEvent and OnKeyEvent, so a subclass's
    // override receives the events.
    for (const auto& type : kMouseEvents)
        Bind(type, &SplashScreenBase::ForwardMouseEvent, this);
    for (const auto& type : kKeyEvents)
        Bind(type, &SplashScreenBase::ForwardKeyEvent, this);
}

SplashScreenBase::~SplashScreenBase()
{
    // Unbind matches only when type, method and `this` are the same as in Bind, so the same lists
    // are used here.
    for (const auto& type : kMouseEvents)
        Unbind(type, &SplashScreenBase::ForwardMouseEvent, this);
    for (const auto& type : kKeyEvents)
        Unbind(type, &SplashScreenBase::ForwardKeyEvent, this);
}
