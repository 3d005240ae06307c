#pragma once

#include "gui/forms/LayoutsDialogBase.h"

// "Manage Layouts": lists the saved layouts and deletes the selected one
// after asking. A deletion takes effect at once (the layout, its item of
// View > Layout > Load and the settings file).
class LayoutsDialog : public LayoutsDialogBase {
public:
    explicit LayoutsDialog(wxWindow* parent);

protected:
    // "Delete" is enabled while a layout is selected.
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnDelete(wxCommandEvent& event) override;
};
