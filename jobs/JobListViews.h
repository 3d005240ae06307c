#pragma once

// The filters of the main window's navigation tree: each names one of
// JobManager's job list views.

#include <wx/string.h>

enum class JobListView { AllJobs, Failed, Running, Scheduled, Warnings, Disabled };

// The view that a filter name stands for, compared exactly: "Home" and
// "All Jobs" both show all jobs; "Failed", "Running", "Scheduled",
// "Warnings" and "Disabled" show the jobs of that status. False for any
// other name.
bool JobListViewOfFilter(const wxString& filterName, JobListView& view);

// Fills the job list through JobManager's view. GUI thread.
void ShowJobListView(JobListView view);
