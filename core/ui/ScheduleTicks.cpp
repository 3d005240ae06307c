/*
 * Keeps the schedules' enabled flags in step with the list's check boxes, matching rows to
 * schedules by title alone. It returns the indices of the rows it unticked, so the caller can
 * redraw those rows.
 */
#include "core/ui/ScheduleTicks.h"

namespace {

// Disables every schedule titled `title`; true when there was one.
bool DisableSchedulesTitled(std::vector<Schedule>& schedules, const wxString& title)
{
    bool found = false;
    for (Schedule& schedule : schedules) {
        if (schedule.GetTitle() == title) {
            schedule.SetEnabled(false);
            found = true;
        }
    }
    return found;
}

}  // namespace

std::vector<std::size_t> ApplyScheduleTick(std::vector<ScheduleRowTick>& rows, std::vector<Schedule>& schedules,
                                           std::size_t changed)
{
    std::vector<std::size_t> unticked;
    // An index past the end changes nothing and reports no rows.
    if (changed >= rows.size())
        return unticked;
    if (!rows[changed].ticked) {
        DisableSchedulesTitled(schedules, rows[changed].title);
        return unticked;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == changed)
            continue;
        // Disabling runs before the tick test, so an unticked row's schedules are disabled too,
        // but only a row that was ticked is reported. For example, with A ticked and B unticked,
        // ticking B returns {0}.
        if (DisableSchedulesTitled(schedules, rows[i].title) && rows[i].ticked) {
            rows[i].ticked = false;
            unticked.push_back(i);
        }
    }
    return unticked;
}
