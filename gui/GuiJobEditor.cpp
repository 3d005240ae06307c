#include "gui/GuiJobEditor.h"

#include "gui/editors/JobDialog.h"
#include "jobs/Job.h"

bool GuiJobEditor::Edit(Job& job, bool editing, int page, const SaveStep& save)
{
    // The dialog edits a copy, so that a cancelled edit leaves `job` as it was.
    Job edited = job;
    JobDialog dialog(nullptr, &edited, editing);
    dialog.SetSaveStep(save);
    dialog.SelectPage(page);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    job = edited;
    return true;
}
