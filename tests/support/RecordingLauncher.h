#pragma once

#include <vector>

#include "core/ui/BackupLauncher.h"
#include "jobs/Job.h"

namespace quorvel::test {

// Records each backup start instead of starting it.
class RecordingLauncher : public BackupLauncher {
public:
    struct Start {
        Job job;
        BackupType type;
    };
    void StartBackup(const Job& job, BackupType type) override { starts.push_back({job, type}); }
    std::vector<Start> starts;
};

}  // namespace quorvel::test
