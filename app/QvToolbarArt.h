#pragma once

#include <wx/aui/auibar.h>
#include <wx/colour.h>

// Draws the main window's tool bars as the library's generic tool-bar art
// does, but on a flat grey, RGB(210,210,210), whatever the system's colours
// are: the background has no gradient, and the gripper and separators take
// their shades from that grey.
class QvToolbarArt : public wxAuiGenericToolBarArt {
public:
    static const wxColour kBaseColour;

    QvToolbarArt();

    wxAuiToolBarArt* Clone() override;
    void DrawBackground(wxDC& dc, wxWindow* wnd, const wxRect& rect) override;
    void UpdateColoursFromSystem() override;

private:
    void UseBaseColour();
};
