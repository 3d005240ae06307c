#pragma once

// What the job files and the jobs exchange file ask of the job collection:
// the steps put in place by SettingsFileParser::ReplaceJobCollectionSteps,
// JobManager's own where none are.

#include <vector>

class Job;

namespace job_files {

std::vector<Job> ListedJobs();
// Lists the job (its row appended); false when the collection refused it.
bool AddToJobList(Job& job);

}  // namespace job_files
