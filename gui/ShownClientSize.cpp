#include "gui/ShownClientSize.h"

#include <wx/toplevel.h>

void KeepClientSizeWhenShown(wxTopLevelWindow& window)
{
    const wxSize clientSize = window.GetClientSize();
    // The toolkit tells that a top-level window is shown once the window
    // manager has framed it, when the decorations are known.
    window.Bind(wxEVT_SHOW, [&window, clientSize](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || window.GetClientSize() == clientSize)
            return;
        window.SetClientSize(clientSize);
        window.Layout();
    });
}
