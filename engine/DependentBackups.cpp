#include "engine/DependentBackups.h"

#include <string>

#include "engine/BackupChain.h"
#include "jobs/Job.h"

std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive)
{
    std::vector<wxString> needing;
    const std::string target = CanonicalPath(archive);
    if (target.empty())
        return needing;
    for (const auto& [created, entry] : job.GetBackups()) {
        const wxString& candidate = entry.first;
        if (CanonicalPath(candidate) == target)
            continue;
        std::vector<wxString> chain;
        ArchivesOfChain(job, candidate, chain);
        for (const wxString& link : chain) {
            if (CanonicalPath(link) == target) {
                needing.push_back(candidate);
                break;
            }
        }
    }
    return needing;
}
