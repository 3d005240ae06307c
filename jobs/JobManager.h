#pragma once

// Owns the list of jobs and carries out the commands on them.
class JobManager {
public:
    JobManager() = default;
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // The one instance, created and registered on first use.
    static JobManager* Instance();

    static JobManager* instance;
};
