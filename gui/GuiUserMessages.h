#pragma once

#include "core/ui/UserMessages.h"

// The program's messages as message boxes: modal, over the active window,
// with the caption "Quorvel" unless the caller gives one, and the program's
// icon.
class GuiUserMessages : public UserMessages {
public:
    void ShowError(const wxString& text, const wxString& caption) override;
};
