#pragma once

#include "core/ui/RequestPrompts.h"

// The questions and messages of the snapshot and restore requests and the
// snapshot's save dialog as the user sees them: message boxes, the choice
// of a job and the save-as dialog, each modal and without a parent window.
// Installed at start-up (Installed<RequestPrompts>).
class RequestDialogs : public RequestPrompts {
public:
    void ShowMessage(const wxString& text, const wxString& caption, Icon icon) override;
    bool AskYesNo(const wxString& text, const wxString& caption) override;
    int ChooseOne(const wxString& message, const wxString& caption, const std::vector<wxString>& choices) override;
    wxString ChooseSaveLocation(const wxString& title, const wxString& filePath, const wxString& filter) override;
};
