#include "engine/BackupChain.h"

#include <cstdlib>
#include <memory>

#include <sys/stat.h>

#include "core/Paths.h"
#include "jobs/Job.h"

std::string CanonicalPath(const wxString& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.fn_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

ChainWalk::ChainWalk(const Job& job, const wxString& archive)
{
    for (const wxString& folder : {job.GetBackupFolder(), ParentFolder(archive)}) {
        const std::string canonical = CanonicalPath(folder);
        if (!canonical.empty())
            allowedFolders.insert(canonical);
    }
}

bool ChainWalk::IsAcceptable(const wxString& candidate) const
{
    struct stat info {};
    if (!candidate.EndsWith(".zip") || ::lstat(candidate.fn_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return allowedFolders.count(CanonicalPath(ParentFolder(candidate))) > 0;
}

wxString ChainWalk::ResolveParent(const wxString& recorded, const wxString& child) const
{
    if (recorded.empty())
        return wxString();
    if (IsAcceptable(recorded))
        return recorded;
    const wxString beside = ParentFolder(child) + LastPathComponent(recorded);
    return beside != recorded && IsAcceptable(beside) ? beside : wxString();
}
