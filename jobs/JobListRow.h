#pragma once

// The texts of a job's row in the main window's job list, one per column, in
// column order: title, description, next backup, source folder (ending with
// the separator), kind of the next backup, active schedule, status. The
// title is the row's identity: rows are found by it.

#include <array>

#include <wx/datetime.h>
#include <wx/string.h>

#include "core/ui/SortValue.h"

class Job;

using JobRowTexts = std::array<wxString, 7>;

// The texts as they stand at `now`.
JobRowTexts JobRowCells(const Job& job, const wxDateTime& now);

// What the next backup's column sorts by at `now`: the time of the job's
// next backup; none when it has none (the cell says why).
SortValue NextBackupSortValue(const Job& job, const wxDateTime& now);
