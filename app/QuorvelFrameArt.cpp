// The look of the docking frame and the tool bars.

#include "app/QuorvelFrame.h"
#include "app/QvDockArt.h"
#include "app/QvToolbarArt.h"

void QuorvelFrame::SetUpArt()
{
    m_dockArt = new QvDockArt();
    m_createToolbarArt = new QvToolbarArt();
    m_manageToolbarArt = new QvToolbarArt();
    m_backupsToolbarArt = new QvToolbarArt();

    // Each caption's colour and gradient colour are the same, so captions draw flat instead of
    // shaded; the background, border and sash share the inactive grey.
    const wxColour caption(86, 190, 170);
    const wxColour grey(183, 183, 183);
    m_dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, caption);
    m_dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, caption);
    m_dockArt->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, *wxWHITE);
    m_dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, grey);
    m_dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, grey);
    m_dockArt->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, *wxBLACK);
    m_dockArt->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, grey);
    m_dockArt->SetColour(wxAUI_DOCKART_BORDER_COLOUR, grey);
    m_dockArt->SetColour(wxAUI_DOCKART_SASH_COLOUR, grey);

    // The docking manager and each tool bar take ownership of the provider they are given, so each
    // tool bar gets its own object above; one shared provider would be deleted more than once.
    m_auiManager.SetArtProvider(m_dockArt);
    m_createToolbar->SetArtProvider(m_createToolbarArt);
    m_manageToolbar->SetArtProvider(m_manageToolbarArt);
    m_backupsToolbar->SetArtProvider(m_backupsToolbarArt);
}
