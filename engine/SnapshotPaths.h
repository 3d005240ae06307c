#pragma once

// How a file named from outside (the command line, the command listener,
// the "Restore File" command) is matched to the job whose source holds it.
// Paths are compared as text, case-sensitively, after "." and ".." have
// been taken out lexically; links are not resolved.

#include <wx/string.h>

// The path with empty and "." components dropped and each ".." taking away
// the component before it; a ".." above the root of an absolute path is
// dropped, one above the start of a relative path is kept. A trailing
// separator is kept. "/a/./b/../c/" gives "/a/c/".
wxString LexicallyNormalPath(const wxString& path);

// True when `path` lies below `folder` by whole path components: both
// absolute and, once normalised, `folder` (with its trailing separator) a
// prefix of `path`. "/data/" holds "/data/x/y" but
// not "/mnt/data/x" nor "/database/x"; a folder does not hold itself.
bool FolderHoldsPath(const wxString& folder, const wxString& path);
