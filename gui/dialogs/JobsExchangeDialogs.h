#pragma once

#include "core/ui/JobsExchangePrompts.h"

// The dialogs of the jobs exchange commands as the user sees them: the
// toolkit's file dialogs, the picker (ImportExportDialog) and an
// information box, each modal and without a parent window. Installed by
// the main window (Installed<JobsExchangePrompts>).
class JobsExchangeDialogs : public JobsExchangePrompts {
public:
    wxString ChooseExportFile(const wxString& fileName) override;
    wxString ChooseImportFile() override;
    bool PickJobs(const std::vector<wxString>& titles, bool import, std::vector<int>& chosen) override;
    void ShowInformation(const wxString& text) override;
};
