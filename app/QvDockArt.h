#pragma once

#include <map>

#include <wx/aui/framemanager.h>
#include <wx/aui/dockart.h>

// Draws the main window's docking frame: pane captions and buttons, borders,
// sashes, grippers and the background, as the library's default dock art
// does. The colours the window sets stay when the system's colours change
// (the library would otherwise take the system's back).
class QvDockArt : public wxAuiDefaultDockArt {
public:
    wxAuiDockArt* Clone() override;
    void SetColour(int id, const wxColour& colour) override;
    void UpdateColoursFromSystem() override;

private:
    // The colours set through SetColour, by setting id, in setting order.
    std::map<int, wxColour> m_chosenColours;
};
