/*
 * Pins the tool-bar art to one fixed grey. The constructor and every reload of the system colours
 * reset the base colour and the gripper pens to it, and the background is filled with that single
 * colour.
 */
#include "app/QvToolbarArt.h"

#include <wx/dc.h>

const wxColour QvToolbarArt::kBaseColour(210, 210, 210);

QvToolbarArt::QvToolbarArt()
{
    UseBaseColour();
}

wxAuiToolBarArt* QvToolbarArt::Clone()
{
    return new QvToolbarArt;
}

void QvToolbarArt::DrawBackground(wxDC& dc, wxWindow*, const wxRect& rect)
{
    wxRect area = rect;
    area.height++;
    dc.GradientFillLinear(area, m_baseColour, m_baseColour, wxSOUTH);
}

void QvToolbarArt::UpdateColoursFromSystem()
{
    wxAuiGenericToolBarArt::UpdateColoursFromSystem();
    // The base call replaces the base colour with the system's, so the grey must be set again
    // after it.
    UseBaseColour();
}

void QvToolbarArt::UseBaseColour()
{
    m_baseColour = kBaseColour;
    m_gripperPen1 = wxPen(m_baseColour.ChangeLightness(40));
    m_gripperPen2 = wxPen(m_baseColour.ChangeLightness(60));
    m_gripperPen3 = *wxWHITE_PEN;
}
