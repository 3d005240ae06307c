#include "gui/GuiUserMessages.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "gui/Bitmaps.h"
#include "gui/DialogKeys.h"
#include "platform/ExactFileNames.h"

void GuiUserMessages::ShowError(const wxString& text, const wxString& caption)
{
    // The window the user is in, which a message opened from it belongs to;
    // else the main window.
    wxWindow* parent = ActiveTopLevelWindow();
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    if (parent && !parent->IsShown())
        parent = nullptr;
    wxMessageDialog box(parent, platform::ShownText(text), caption.empty() ? wxString("Quorvel") : caption,
                        wxOK | wxICON_ERROR);
    box.SetIcons(LoadMainIcon());
    box.ShowModal();
}
