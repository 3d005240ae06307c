#include "engine/DependentBackups.h"

#include <algorithm>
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

DeletionEffects EffectsOfDeleting(const Job& job, const wxString& archive)
{
    DeletionEffects effects;
    effects.unrestorable = BackupsNeeding(job, archive);
    const std::string target = CanonicalPath(archive);
    if (target.empty())
        return effects;
    bool deletedIsFull = false;
    bool otherFull = false;
    wxString latestOther;
    // Oldest first: the last other one is the most recent.
    for (const auto& [created, entry] : job.GetBackups()) {
        const auto& [path, type] = entry;
        if (CanonicalPath(path) == target) {
            deletedIsFull = deletedIsFull || type == kFullType;
            continue;
        }
        otherFull = otherFull || type == kFullType;
        latestOther = path;
    }
    const std::vector<wxString>& lost = effects.unrestorable;
    effects.failsIncrementals = std::find(lost.begin(), lost.end(), latestOther) != lost.end();
    effects.failsDifferentials = deletedIsFull && !otherFull;
    return effects;
}
