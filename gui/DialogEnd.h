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
