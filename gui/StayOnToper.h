#pragma once

#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/weakref.h>

// Keeps a window above all others for the scope's lifetime: gives it the
// stay-on-top style when it lacks it and takes the style off at the end,
// also from a window that had it before the scope began. A window destroyed
// meanwhile is left alone. GUI thread only.
class StayOnToper {
public:
    explicit StayOnToper(wxWindow* window);
    StayOnToper(const StayOnToper&) = delete;
    StayOnToper& operator=(const StayOnToper&) = delete;
    virtual ~StayOnToper();

private:
    wxWeakRef<wxWindow> window;
};
