#pragma once

#include "gui/dialogs/StandInDialog.h"
#include "jobs/Job.h"

// The list of a job's past operations, a modeless window; not built yet:
// it keeps its copy of the job and stays hidden.
class LogListDialog : public StandInDialog {
public:
    LogListDialog(wxWindow* /*parent*/, const Job& job) : StandInDialog(nullptr, "Logs"), job(job) {}

private:
    Job job;
};
