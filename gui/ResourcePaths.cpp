/*
 * Finds the program's resource folder by trying candidates in a fixed order and taking the first
 * that exists as a directory, then joins relative resource paths onto it. ExistingFolder makes
 * each candidate absolute, resolving dots and tilde, before checking it on disk. ResourceFolder
 * feeds the environment variable, the running executable and the build-time folder into
 * FindResourceFolder. ResourcePath turns '/' into the platform's separator and lets JoinInside
 * refuse a path that would leave the folder.
 */
#include "gui/ResourcePaths.h"

#include <cstdlib>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "core/Paths.h"

#ifndef QUORVEL_INSTALLED_RESOURCES
// Without a build-time folder, the last candidate is empty and is skipped.
#define QUORVEL_INSTALLED_RESOURCES ""
#endif

namespace {

wxString ExistingFolder(const wxFileName& folder)
{
    wxFileName normal(folder);
    // With ".." resolved, /opt/x/bin/../share/quorvel/resources comes back as
    // /opt/x/share/quorvel/resources.
    normal.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    const wxString path = normal.GetPath();
    return wxDirExists(path) ? path : wxString();
}

}  // namespace

wxString FindResourceFolder(const wxString& overrideFolder, const wxString& executablePath,
                            const wxString& installedFolder)
{
    // An explicit folder that is not absolute would be read from the current
    // folder, so only absolute ones count.
    if (!overrideFolder.empty() && wxFileName::DirName(overrideFolder).IsAbsolute()) {
        const wxString found = ExistingFolder(wxFileName::DirName(overrideFolder));
        if (!found.empty())
            return found;
    }
    const wxFileName executable(executablePath);
    if (executable.IsAbsolute()) {
        wxFileName beside = wxFileName::DirName(executable.GetPath());
        beside.AppendDir("resources");
        wxString found = ExistingFolder(beside);
        if (!found.empty())
            return found;
        wxFileName installed = wxFileName::DirName(executable.GetPath());
        installed.AppendDir("..");
        installed.AppendDir("share");
        installed.AppendDir("quorvel");
        installed.AppendDir("resources");
        found = ExistingFolder(installed);
        if (!found.empty())
            return found;
    }
    // The last candidate's check is the answer itself: empty when that folder does not exist
    // either.
    if (!installedFolder.empty() && wxFileName::DirName(installedFolder).IsAbsolute())
        return ExistingFolder(wxFileName::DirName(installedFolder));
    return wxString();
}

wxString ResourceFolder()
{
    // Looked up on every call (a few file tests), so that a test can point
    // the variable at a folder of its own.
    const char* named = std::getenv(kResourceFolderVariable);
    return FindResourceFolder(named ? wxString::FromUTF8(named) : wxString(),
                              wxStandardPaths::Get().GetExecutablePath(),
                              wxString::FromUTF8(QUORVEL_INSTALLED_RESOURCES));
}

wxString ResourcePath(const wxString& relativePath)
{
    const wxString folder = ResourceFolder();
    if (folder.empty())
        return wxString();
    wxString native = relativePath;
    native.Replace("/", wxString(kPathSeparator));
    wxString joined;
    return JoinInside(folder, native, joined) ? joined : wxString();
}
