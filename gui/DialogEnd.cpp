#include "gui/DialogEnd.h"

#include <wx/msgdlg.h>

#include "gui/GtkFunction.h"

bool CancelShownDialog(wxDialog& dialog)
{
    if (dialog.IsModal()) {
        dialog.EndModal(wxID_CANCEL);
        return true;
    }
#ifdef __WXGTK__
    // The toolkit's message box has its widget only while it is shown; its
    // Cancel response is wxID_CANCEL, whichever buttons it has.
    if (dynamic_cast<wxMessageDialog*>(&dialog) && dialog.GetHandle()) {
        using Respond = void (*)(void* gtkDialog, int response);
        static const Respond respond = LookUpGtk<Respond>("gtk_dialog_response");
        constexpr int kGtkResponseCancel = -6;
        if (respond) {
            respond(dialog.GetHandle(), kGtkResponseCancel);
            return true;
        }
    }
#endif
    return false;
}
