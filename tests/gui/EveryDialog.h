#pragma once

// Every dialog and window of the program, opened with sample contents, for
// the tests that go through them all (what has the keyboard as each opens,
// where Tab takes it).

#include <functional>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/dynarray.h>

#include "core/ui/BackupDays.h"
#include "jobs/Job.h"
#include "jobs/Schedule.h"

namespace quorvel::test {

// How one dialog opens and what Escape does to it.
struct DialogOpening {
    const char* name;
    std::function<wxDialog*()> open;
    // The control that is to hold the keyboard when the dialog opens.
    std::function<wxWindow*(wxWindow*)> sensible;
    // A modal dialog: what Escape ends it with. A modeless one (0): Escape
    // hides or closes it.
    int escaped;
};

// What the dialogs show: a job with every list filled in, a schedule with
// every kind of backup scheduled, two backups.
class SampleDialogContents {
public:
    SampleDialogContents();

    // Every dialog of the program in turn, each showing these contents.
    std::vector<DialogOpening> EveryOpening();

private:
    BackupCatalogue backups;
    Job job;
    Schedule schedule;
    std::vector<Schedule> schedules;
    wxArrayString titles;
    wxArrayInt picked;
};

}  // namespace quorvel::test
