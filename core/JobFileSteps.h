#pragma once

// What the job files and the jobs exchange file ask of the job collection:
// the steps put in place by SettingsFileParser::ReplaceJobCollectionSteps,
// JobManager's own where none are.

#include <vector>

#include <wx/string.h>

class Job;

namespace job_files {

std::vector<Job> ListedJobs();
// Lists the job (its row appended); false when the collection refused it.
bool AddToJobList(Job& job);
// True when a listed job bears the title.
bool IsTitleListed(const wxString& title);
// True when a job of the previous version's import may join the list: its
// title can name a file and no listed job bears it, and its destination is
// a full path (its backups would otherwise land wherever the program
// happens to run). A jobs exchange file's job is checked as a job file is.
bool CanJoinList(const Job& job);

}  // namespace job_files
