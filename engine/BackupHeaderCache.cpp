/*
 * Memoizes archive headers keyed by canonical file path and counts every request, so each archive
 * is read once.
 */
#include "engine/BackupHeaderCache.h"

#include "engine/BackupChain.h"

const BackupHeader& BackupHeaderCache::Of(const wxString& archive)
{
    ++lookups;
    const std::string file = CanonicalPath(archive);
    // An unresolvable path gets the shared empty header and is never read or cached.
    if (file.empty())
        return none;
    const auto found = headers.find(file);
    if (found != headers.end())
        return found->second;
    return headers.emplace(file, read(archive)).first->second;
}
