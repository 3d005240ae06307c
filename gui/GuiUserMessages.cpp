#include "gui/GuiUserMessages.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "gui/Bitmaps.h"
#include "platform/ExactFileNames.h"

void GuiUserMessages::ShowError(const wxString& text, const wxString& caption)
{
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (parent && !parent->IsShown())
        parent = nullptr;
    wxMessageDialog box(parent, platform::ShownText(text), caption.empty() ? wxString("Quorvel") : caption,
                        wxOK | wxICON_ERROR);
    box.SetIcons(LoadMainIcon());
    box.ShowModal();
}
