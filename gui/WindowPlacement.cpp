#include "gui/WindowPlacement.h"

#include <wx/toplevel.h>

#include "gui/GtkFunction.h"

WindowPlacement::WindowPlacement(wxTopLevelWindow& window) : window(window)
{
    window.Bind(wxEVT_SHOW, &WindowPlacement::OnShow, this);
}

WindowPlacement::~WindowPlacement()
{
    window.Unbind(wxEVT_SHOW, &WindowPlacement::OnShow, this);
}

void WindowPlacement::PlaceAt(const wxPoint& position)
{
    window.Move(position);
    if (!window.IsShown())
        placeWhenShown = position;
}

// The toolkit tells that a top-level window is shown once it is on the
// screen, after the window manager has placed it.
void WindowPlacement::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown() || !placeWhenShown)
        return;
    const wxPoint position = *placeWhenShown;
    placeWhenShown.reset();
    MoveFrameTo(position);
}

void WindowPlacement::MoveFrameTo(const wxPoint& position)
{
#ifdef __WXGTK__
    // The toolkit skips a move to where it believes the window is; GTK
    // places the frame's top-left corner (its default gravity) in any case.
    using MoveWindow = void (*)(void*, int, int);
    static const MoveWindow moveWindow = LookUpGtk<MoveWindow>("gtk_window_move");
    if (moveWindow && window.GetHandle()) {
        moveWindow(window.GetHandle(), position.x, position.y);
        return;
    }
#endif
    window.Move(position);
}
