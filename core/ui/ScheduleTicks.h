#pragma once

// The rule of the schedule list's check boxes, without the list: at most
// one row is ticked, and a schedule whose row loses its tick is disabled at
// once. A row belongs to every schedule of the job with exactly its title.

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "jobs/Schedule.h"

struct ScheduleRowTick {
    bool ticked = false;
    wxString title;
};

// Applies the rule after the user (or the editor) set the tick of row
// `changed`. Unticked: its schedules are disabled. Ticked: every other row
// that has a schedule is unticked and its schedules disabled; the ticked
// row's own schedule is enabled only when the job is saved. Returns the rows
// whose tick was cleared.
std::vector<std::size_t> ApplyScheduleTick(std::vector<ScheduleRowTick>& rows, std::vector<Schedule>& schedules,
                                           std::size_t changed);
