#pragma once

// The job collection as the job files see it, replaced for the object's
// lifetime by a list of the test's own: `listed` answers for the listed
// jobs, and every job added joins it and `added`.

#include <vector>

#include "core/SettingsFileParser.h"
#include "jobs/Job.h"

namespace quorvel::test {

class RecordedJobList {
public:
    RecordedJobList()
    {
        SettingsFileParser::JobCollectionSteps steps;
        steps.listedJobs = [this] { return listed; };
        steps.addJob = [this](Job& job) {
            added.push_back(job);
            listed.push_back(job);
            return true;
        };
        previous = SettingsFileParser::ReplaceJobCollectionSteps(steps);
    }
    ~RecordedJobList() { SettingsFileParser::ReplaceJobCollectionSteps(previous); }
    RecordedJobList(const RecordedJobList&) = delete;
    RecordedJobList& operator=(const RecordedJobList&) = delete;

    std::vector<Job> listed;
    std::vector<Job> added;

private:
    SettingsFileParser::JobCollectionSteps previous;
};

}  // namespace quorvel::test
