#pragma once

// Where the program finds its read-only files (pictures, icons). They are
// looked up next to the executable or in the installed data folder, never in
// the current folder, which a file manager or a shell may have set anywhere.

#include <wx/string.h>

// The environment variable that names a resource folder explicitly; tests
// and helper programs run from the build tree point it at the build's folder.
constexpr const char* kResourceFolderVariable = "QUORVEL_RESOURCES";

// The first existing folder of: the folder named by `overrideFolder` (when not
// empty), "resources" next to the executable, "../share/quorvel/resources"
// from the executable's folder, and `installedFolder` (when not empty). The
// result has no trailing separator; empty when none exists.
wxString FindResourceFolder(const wxString& overrideFolder, const wxString& executablePath,
                            const wxString& installedFolder);

// The program's resource folder, found with the variable above, the running
// executable and the folder the build installs into.
wxString ResourceFolder();

// `relativePath` (written with '/') below the resource folder; empty when
// there is no resource folder or the path would leave it.
wxString ResourcePath(const wxString& relativePath);
