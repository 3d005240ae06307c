#pragma once

// Replacing a file so that readers and a crash see either the old or the new
// content, never a mix or nothing.

#include <cstddef>
#include <string>

#include <wx/string.h>

namespace platform {

// Writes `bytes` to a new file beside `path`, flushes it to disk, then
// renames it over `path`. On failure `path` is untouched and the new file is
// removed. `why` receives the reason of a failure.
bool WriteFileAtomically(const wxString& path, const std::string& bytes, wxString* why = nullptr);

// Renames `replacement` over `target` in one step (same file system).
bool RenameOver(const wxString& replacement, const wxString& target);

// Gives `to` the permission bits of `from`.
bool CopyPermissions(const wxString& from, const wxString& to);

}  // namespace platform
