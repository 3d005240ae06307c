#pragma once

#include <wx/string.h>

#include "platform/FileLocks.h"

// Owns one work folder at a time: a new folder with a random name below the
// work root (engine/WorkRoot.h), removed with everything in it when the scope
// ends (also while a cancelled worker unwinds). Folders of scopes that live
// at the same time, on one thread or several, are always distinct.
class TempFolderScope {
public:
    TempFolderScope() = default;
    TempFolderScope(const TempFolderScope&) = delete;
    TempFolderScope& operator=(const TempFolderScope&) = delete;
    ~TempFolderScope();

    // Removes the folder an earlier call made, then makes a new, empty one
    // and returns its path (ending with the separator). Empty text when no
    // folder could be made; the caller must then not write anywhere, and
    // `why` says where it was to be made and why it could not.
    wxString GetPath(wxString* why = nullptr);
    // GetPath for an operation's worker: when no folder can be made, the
    // operation ends "Failed" (a WorkerFailure) with the line "<operation>
    // failed: " and where and why.
    wxString GetPathOrFail(const wxString& operation);

    // Removes the folder with its contents; links inside it are removed,
    // never followed. The path stays known, so a second Remove does nothing.
    void Remove();

    // Removes the folder and makes it again, empty, under the same path.
    void Recreate();

private:
    wxString path;
    // Whether the folder at `path` is still this scope's: once removed, the
    // name is never touched again unless Recreate makes it anew, so a later
    // scope that happened to get the same name keeps its folder.
    bool owned = false;
    platform::LockedFolder lock;
};

// Makes a work folder and removes it again; when none can be made, the
// operation fails as with GetPathOrFail. For an operation that first looks
// into archives: each lookup reads in a work folder of its own and, without
// one, finds nothing and says nothing.
void CheckWorkFolderOrFail(const wxString& operation);
