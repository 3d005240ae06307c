#pragma once

#include "gui/dialogs/StandInDialog.h"

class Job;

// The job editor; not built yet: it leaves the job as it is and answers
// Cancel.
class JobDialog : public StandInDialog {
public:
    JobDialog(wxWindow* /*parent*/, Job* /*job*/, bool /*editing*/) : StandInDialog(nullptr, "New Job") {}

    void SelectPage(int /*page*/) {}
};
