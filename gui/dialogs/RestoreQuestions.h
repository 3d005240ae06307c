#pragma once

#include "core/ui/RestorePrompts.h"

// The restore's questions as the user sees them: the folder dialog and the
// overwrite question, both without a parent window. Installed at start-up
// (Installed<RestorePrompts>).
class RestoreQuestions : public RestorePrompts {
public:
    wxString ChooseFolder(const wxString& message, bool stayOnTop) override;
    Answer Ask(const wxString& message, const wxString& caption) override;
};
