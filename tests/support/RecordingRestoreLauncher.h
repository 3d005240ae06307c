#pragma once

#include <vector>

#include <wx/string.h>

#include "core/ui/RestoreLauncher.h"
#include "jobs/Job.h"

namespace quorvel::test {

// Records each restore request instead of starting it.
class RecordingRestoreLauncher : public RestoreLauncher {
public:
    struct Restore {
        Job job;
        BackupType type;  // BackupTypeNone: the most recent backup
    };
    void RestoreBackup(const Job& job, BackupType type) override { restores.push_back({job, type}); }
    void ShowSnapshots(const wxString& filePath) override { snapshots.push_back(filePath); }

    std::vector<Restore> restores;
    std::vector<wxString> snapshots;
};

}  // namespace quorvel::test
