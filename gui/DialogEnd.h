#pragma once

#include <wx/dialog.h>

// Ends a dialog with `code` as its result: the modal loop when it runs one,
// else (a dialog answered by a test's modal hook) by hiding it with that
// result, so that a test can press its buttons as a user would.
inline void EndDialogWith(wxDialog& dialog, int code)
{
    dialog.SetReturnCode(code);
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.Hide();
}

// Answers a dialog in its modal loop as its Cancel would: a dialog of the
// program's own through that loop; a message box of the toolkit's own,
// which runs a loop of the toolkit's that the program cannot end, through
// the box's response. False when the dialog runs no loop to end.
bool CancelShownDialog(wxDialog& dialog);
