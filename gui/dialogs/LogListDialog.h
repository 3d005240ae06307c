#pragma once

#include "gui/dialogs/StandInDialog.h"
#include "jobs/Job.h"

// The list of a job's past operations, a modeless window that its opener
// shows and forgets; not built yet: showing it closes it at once.
class LogListDialog : public StandInDialog {
public:
    LogListDialog(wxWindow* /*parent*/, const Job& job) : StandInDialog(nullptr, "Logs"), job(job) {}

    bool Show(bool show = true) override
    {
        if (show)
            Destroy();
        return false;
    }

private:
    Job job;
};
