#pragma once

#include "gui/forms/AboutDialogBase.h"

// The modal About box: the program's version, notice and credits.
class AboutDialog : public AboutDialogBase {
public:
    explicit AboutDialog(wxWindow* parent);

    // The version line: the full version text, " - " and the build date.
    static wxString VersionLine();

protected:
    void OnOk(wxCommandEvent& event) override;
};
