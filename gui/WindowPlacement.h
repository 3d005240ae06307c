#pragma once

#include <optional>

#include <wx/event.h>
#include <wx/gdicmn.h>

class wxTopLevelWindow;

// Puts a top-level window's outer frame (its decorations included, as
// GetPosition() tells it) at a position that holds once the window is on
// the screen. A window manager places a window that appears where it likes,
// whatever position the window asked for while it was hidden; asked again
// once the window is shown, it moves the frame there.
class WindowPlacement {
public:
    explicit WindowPlacement(wxTopLevelWindow& window);
    ~WindowPlacement();
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // Moves the window's frame to `position` now and, when the window is
    // hidden, once more as it is next shown.
    void PlaceAt(const wxPoint& position);

private:
    void OnShow(wxShowEvent& event);
    // Asks for the frame at `position`, even when the toolkit believes the
    // window is there already.
    void MoveFrameTo(const wxPoint& position);

    wxTopLevelWindow& window;
    std::optional<wxPoint> placeWhenShown;
};
