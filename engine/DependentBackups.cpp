#include "engine/DependentBackups.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/thread/thread.hpp>

#include "core/Paths.h"
#include "engine/BackupChain.h"
#include "engine/BackupHeaderCache.h"
#include "engine/UnreadableBackups.h"
#include "jobs/Job.h"

namespace {

// Whether the chains of a job's backups pass through one archive, each
// archive's header read once and each step of a chain followed once: a
// chain that meets a step already followed takes that step's answer. The
// parents are taken as a restore of each backup takes them, from the job's
// backup folder and the folder of the backup restored, so a step's answer
// holds for the backups of one folder.
class ChainsThrough {
public:
    ChainsThrough(const Job& job, std::string target, BackupHeaderCache& headers)
        : job(job), target(std::move(target)), headers(headers)
    {
    }

    // Whether the chain of `archive` (not the target itself) passes through
    // the target, as far as it can be followed.
    bool Passes(const wxString& archive)
    {
        if (!IsChangesType(headers.Of(archive).type))
            return false;
        const std::string folder = CanonicalPath(ParentFolder(archive));
        const ChainWalk& walk = WalkFrom(folder, archive);
        std::vector<std::string> followed;
        bool passes = false;
        for (wxString step = archive;;) {
            boost::this_thread::interruption_point();
            const auto [known, isNew] = answers.emplace(std::make_pair(folder, CanonicalPath(step)), false);
            if (!isNew) {
                // An answer found before, or a step of this walk again: a
                // loop, which holds no target that was not met on the way.
                passes = known->second;
                break;
            }
            followed.push_back(known->first.second);
            const wxString parent = walk.ResolveParent(headers.Of(step).parent, step);
            if (parent.empty())
                break;
            if (CanonicalPath(parent) == target) {
                passes = true;
                break;
            }
            if (!IsChangesType(headers.Of(parent).type))
                break;
            step = parent;
        }
        for (const std::string& step : followed)
            answers[{folder, step}] = passes;
        return passes;
    }

private:
    // The walk of a restore of `archive`, which lies in `folder`.
    const ChainWalk& WalkFrom(const std::string& folder, const wxString& archive)
    {
        auto found = walks.find(folder);
        if (found == walks.end())
            found = walks.emplace(folder, ChainWalk(job, archive)).first;
        return found->second;
    }

    const Job& job;
    const std::string target;
    BackupHeaderCache& headers;
    std::map<std::string, ChainWalk> walks;
    // By the folder of the backup walked from and the step's file.
    std::map<std::pair<std::string, std::string>, bool> answers;
};

// Whether the archive named `name` may have been made from the one stamped
// `stamp`: it is named as a differential or incremental backup stamped no
// earlier (a full backup needs none). Where the deleted archive bears no
// stamp, any such backup may.
bool MayBeMadeFrom(const wxString& name, const wxString& stamp)
{
    const wxString later = StampOfBackupArchiveName(name);
    return !later.empty() && name[1] != 'f' && later >= stamp;
}

// The unreadable backups that may need the archive `target`, stamped
// `stamp`: the job's listed ones, and those of its catalogue whose header
// the check just made could not read. A folder that could not be listed is
// no backup; an archive no longer there needs nothing.
UnreadableBackupList UnreadableMayNeed(const Job& job, const std::string& target, const wxString& stamp,
                                       BackupHeaderCache& headers)
{
    const auto mayBe = [&](const wxString& archive) {
        return MayBeMadeFrom(LastPathComponent(archive), stamp) && CanonicalPath(archive) != target;
    };
    UnreadableBackupList mayNeed;
    for (const auto& [created, entry] : job.GetBackups()) {
        const wxString& archive = entry.first;
        if (mayBe(archive) && headers.Of(archive).type.empty() && !IsNotThere(archive))
            NoteIfHeaderNotRead(archive, mayNeed);
    }
    for (const UnreadableBackup& backup : job.GetUnreadableBackups()) {
        if (!backup.IsFolder() && mayBe(backup.archive))
            mayNeed.push_back(backup);
    }
    return mayNeed;
}

}  // namespace

std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive)
{
    BackupHeaderCache headers;
    return BackupsNeeding(job, archive, headers);
}

std::vector<wxString> BackupsNeeding(const Job& job, const wxString& archive, BackupHeaderCache& headers)
{
    std::vector<wxString> needing;
    std::string target = CanonicalPath(archive);
    if (target.empty())
        return needing;
    ChainsThrough chains(job, target, headers);
    for (const auto& [created, entry] : job.GetBackups()) {
        const wxString& candidate = entry.first;
        if (CanonicalPath(candidate) != target && chains.Passes(candidate))
            needing.push_back(candidate);
    }
    return needing;
}

DeletionEffects EffectsOfDeleting(const Job& job, const wxString& archive)
{
    DeletionEffects effects;
    BackupHeaderCache headers;
    effects.unrestorable = BackupsNeeding(job, archive, headers);
    const std::string target = CanonicalPath(archive);
    if (target.empty())
        return effects;
    effects.mayNeed =
        UnreadableMayNeed(job, target, StampOfBackupArchiveName(LastPathComponent(archive)), headers);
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
