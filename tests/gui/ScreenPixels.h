#pragma once

// What the display shows, read from the display itself: the colours a user
// sees, after every window has drawn.

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/gdicmn.h>

namespace quorvel::test {

// The display's picture of `area` (screen coordinates); not ok when the
// display cannot be read or the area is not all on it.
wxImage ScreenImage(const wxRect& area);

// The colour the display shows at `at` (screen coordinates).
wxColour ScreenColourAt(const wxPoint& at);

}  // namespace quorvel::test
