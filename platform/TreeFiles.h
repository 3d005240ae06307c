#pragma once

// The files of a folder tree, listed as a check of what was written there
// lists them: every entry below the folder that is not itself a folder
// (links, dangling or not, and special files included), a link to a folder
// listed and never entered.

#include <vector>

#include <wx/string.h>

namespace platform {

// The entries below `folder` (which may itself be reached through links),
// each as `folder`, a separator and its path below it. A folder's subfolders
// come first, each listed whole in the order the folder holds them, then
// the folder's own entries in that order: the list, and its order, that
// wxDir::GetAllFiles gives with wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN |
// wxDIR_NO_FOLLOW, found with one read of each folder and without looking
// each entry up by its path. Folders that cannot be opened are passed over.
std::vector<wxString> ListFilesBelow(const wxString& folder);

}  // namespace platform
