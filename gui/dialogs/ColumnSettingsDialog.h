#pragma once

#include "core/ui/ColumnChoices.h"
#include "gui/forms/ColumnSettingsDialogBase.h"

// The choice of the job list's shown columns. It opens with the columns
// shown now checked; OK stores the checks in the settings (in memory) and
// ends with wxID_OK, Cancel ends with wxID_CANCEL and stores nothing. The
// job list itself is left to the caller.
class ColumnSettingsDialog : public ColumnSettingsDialogBase {
public:
    explicit ColumnSettingsDialog(wxWindow* parent);

protected:
    void OnUpdateUI(wxUpdateUIEvent& event) override;
    void OnColumnSelected(wxCommandEvent& event) override;
    void OnShow(wxCommandEvent& event) override;
    void OnHide(wxCommandEvent& event) override;
    void OnReset(wxCommandEvent& event) override;
    void OnOK(wxCommandEvent& event) override;
    void OnCancel(wxCommandEvent& event) override;

private:
    ColumnChoices::Checks CheckedColumns() const;
    void CheckSelected(bool check);
};
