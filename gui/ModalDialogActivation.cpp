#include "gui/ModalDialogActivation.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include "gui/DialogKeys.h"

namespace {

// The toolkit's message box has a window of its own only while it is
// shown; the program's dialogs have theirs from the start.
bool IsOnScreen(wxDialog& dialog)
{
    if (dynamic_cast<wxMessageDialog*>(&dialog))
        return dialog.GetHandle() != nullptr;
    return dialog.IsShown();
}

}  // namespace

int ModalDialogActivation::Enter(wxDialog* dialog)
{
    // Carried out inside the dialog's modal loop, once it is shown; dropped
    // with the dialog when it never was (a test's hook answered it).
    dialog->CallAfter([dialog] {
        if (IsOnScreen(*dialog))
            AskToBeActive(*dialog);
    });
    return wxID_NONE;
}
