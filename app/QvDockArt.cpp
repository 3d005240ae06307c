/*
 * Remembers each colour set on the dock art and applies those colours again whenever the library
 * reloads its colours from the system.
 */
#include "app/QvDockArt.h"

wxAuiDockArt* QvDockArt::Clone()
{
    return new QvDockArt(*this);
}

void QvDockArt::SetColour(int id, const wxColour& colour)
{
    m_chosenColours[id] = colour;
    wxAuiDefaultDockArt::SetColour(id, colour);
}

void QvDockArt::UpdateColoursFromSystem()
{
    wxAuiDefaultDockArt::UpdateColoursFromSystem();
    // The base class's SetColour is called directly so that reapplying a colour does not record it
    // again.
    for (const auto& [id, colour] : m_chosenColours)
        wxAuiDefaultDockArt::SetColour(id, colour);
}
