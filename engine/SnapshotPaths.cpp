/*
 * Normalises paths by text alone, dropping "." and resolving ".." without touching the disk, and
 * tests whether one absolute path lies below a folder by comparing the normalised texts as
 * prefixes.
 */
#include "engine/SnapshotPaths.h"

#include <vector>

#include "core/Paths.h"

namespace {

bool IsAbsolute(const wxString& path)
{
    return !path.empty() && path[0] == kPathSeparator;
}

}  // namespace

wxString LexicallyNormalPath(const wxString& path)
{
    if (path.empty())
        return path;
    const bool absolute = IsAbsolute(path);
    std::vector<wxString> kept;
    for (const wxString& part : wxSplit(path, kPathSeparator, '\0')) {
        if (part.empty() || part == ".")
            continue;
        if (part != "..") {
            kept.push_back(part);
        } else if (!kept.empty() && kept.back() != "..") {
            // A ".." cancels the last kept name, but never an earlier kept "..", so "../../x"
            // keeps both.
            kept.pop_back();
        } else if (!absolute) {
            kept.push_back(part);
        }
    }
    wxString normal = absolute ? wxString(kPathSeparator) : wxString();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            normal += kPathSeparator;
        normal += kept[i];
    }
    const bool trailing = path.Last() == kPathSeparator || LastPathComponent(path) == "." ||
                          LastPathComponent(path) == "..";
    // For a path that ends at the root ("/.."), no separator is added, so it stays "/" rather than
    // becoming "//".
    if (trailing && !kept.empty())
        normal += kPathSeparator;
    // For example, "a/.." keeps nothing and gives "."; an absolute path always keeps at least "/".
    return normal.empty() ? wxString(".") : normal;
}

bool FolderHoldsPath(const wxString& folder, const wxString& path)
{
    // Normalised, an absolute path holds no "..": nothing is matched
    // through one.
    if (!IsAbsolute(folder) || !IsAbsolute(path))
        return false;
    const wxString holder = WithTrailingBackslash(LexicallyNormalPath(folder));
    const wxString held = LexicallyNormalPath(path);
    // The length test keeps a folder from holding itself: "/data" becomes "/data/", which is not
    // longer than "/data/".
    return held.length() > holder.length() && held.StartsWith(holder);
}
