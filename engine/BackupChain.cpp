/*
 * Walks a differential or incremental backup's chain of parents back to its full backup, taking
 * each parent only from places ChainWalk allows. ChainWalk is built once per walk from the
 * canonical paths of the job's backup folder and the archive's own folder. ResolveParent tries the
 * path the child records, then the file of that name beside the child, and takes the first
 * regular, non-link ".zip" whose folder resolves to one of those two. ArchivesOfChain reads each
 * archive's type and recorded parent from a BackupHeaderCache, refuses any archive met twice, and
 * reverses the chain once it reaches a full backup.
 */
#include "engine/BackupChain.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

#include <algorithm>

#include <boost/thread/thread.hpp>

#include "core/Paths.h"
#include "engine/BackupEngine.h"
#include "engine/BackupHeaderCache.h"
#include "engine/UnreadableBackups.h"
#include "engine/WorkerFailure.h"
#include "jobs/Job.h"

std::string CanonicalPath(const wxString& path)
{
    // With a null buffer realpath allocates its result, which must be released with free; the
    // unique_ptr does that on every return. A failing realpath gives the empty string.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.fn_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

ChainWalk::ChainWalk(const Job& job, const wxString& archive)
{
    // A folder that does not resolve adds nothing, so it allows no parent at all; an empty set
    // then refuses every candidate.
    for (const wxString& folder : {job.GetBackupFolder(), ParentFolder(archive)}) {
        const std::string canonical = CanonicalPath(folder);
        if (!canonical.empty())
            allowedFolders.insert(canonical);
    }
}

bool ChainWalk::IsAcceptable(const wxString& candidate) const
{
    struct stat info {};
    // lstat rather than stat, so a symbolic link named like an archive is refused instead of
    // followed.
    if (!candidate.EndsWith(".zip") || ::lstat(candidate.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return InAllowedFolder(candidate);
}

bool ChainWalk::InAllowedFolder(const wxString& candidate) const
{
    // Compared in canonical form, so a parent reached through ".." or a linked folder still
    // matches. A folder that does not resolve gives the empty string, which is never in the set.
    return allowedFolders.count(CanonicalPath(ParentFolder(candidate))) > 0;
}

std::vector<wxString> ChainWalk::Candidates(const wxString& recorded, const wxString& child)
{
    if (recorded.empty())
        return {};
    // With a child in /mnt/B recording /old/B/f.zip, the candidates are /old/B/f.zip and then
    // f.zip in /mnt/B; when both name the same path it is tried once.
    const wxString beside = ParentFolder(child) + LastPathComponent(recorded);
    if (beside == recorded)
        return {recorded};
    return {recorded, beside};
}

wxString ChainWalk::ResolveParent(const wxString& recorded, const wxString& child) const
{
    for (const wxString& candidate : Candidates(recorded, child)) {
        if (IsAcceptable(candidate))
            return candidate;
    }
    return wxString();
}

void ChainWalk::FailIfParentCannotBeLookedAt(const wxString& recorded, const wxString& child) const
{
    for (const wxString& candidate : Candidates(recorded, child)) {
        // Only candidates that IsAcceptable could have taken are looked at, so nothing outside the
        // allowed folders can fail the operation.
        if (!candidate.EndsWith(".zip") || !InAllowedFolder(candidate))
            continue;
        const wxString why = WhyPathCannotBeLookedAt(candidate);
        if (!why.empty())
            throw WorkerFailure(CannotBeReadLine({candidate, why}));
        if (IsFolderAt(candidate))
            throw WorkerFailure(FolderInPlaceLine(candidate));
    }
}

bool ArchivesOfChain(const Job& job, const wxString& archive, std::vector<wxString>& chain)
{
    BackupHeaderCache headers;
    return ArchivesOfChain(job, archive, chain, headers);
}

bool ArchivesOfChain(const Job& job, const wxString& archive, std::vector<wxString>& chain,
                     BackupHeaderCache& headers)
{
    // A full archive returns true with the chain holding only itself.
    chain.assign(1, archive);
    const wxString type = headers.Of(archive).type;
    if (type == kFullType)
        return true;
    if (!IsChangesType(type))
        return false;
    const ChainWalk walk(job, archive);
    // The archive itself is marked visited, so a parent leading back to it ends the walk with
    // false instead of looping.
    std::set<std::string> visited{CanonicalPath(archive)};
    for (size_t depth = 0; depth < kLongestChain; ++depth) {
        // Lets a cancelled worker stop here: when the thread has been interrupted, this throws
        // boost::thread_interrupted.
        boost::this_thread::interruption_point();
        const wxString& current = chain.back();
        const wxString parent = walk.ResolveParent(headers.Of(current).parent, current);
        // A parent that is missing, not acceptable or already visited means the chain is broken.
        if (parent.empty() || !visited.insert(CanonicalPath(parent)).second)
            return false;
        const wxString parentType = headers.Of(parent).type;
        chain.push_back(parent);
        if (parentType == kFullType) {
            // The chain was built child first; reversing turns [inc2, inc1, full] into [full,
            // inc1, inc2], the order a restore applies them.
            std::reverse(chain.begin(), chain.end());
            return true;
        }
        if (!IsChangesType(parentType))
            return false;
    }
    return false;
}
