#pragma once

#include <wx/string.h>

namespace platform {
class LockedFolder;
}

// Makes a new, empty work folder with a random name of 20 letters below
// `root`, after making sure that `root` is a folder only this user controls.
// The folder is created exclusively: an existing folder is never reused.
// With `lock`, the new folder is held locked there for as long as its
// owner keeps `lock`, so that the clean-up after ended runs leaves it alone.
// Returns its path ending with the separator, or empty text on failure
// (`why` then says what went wrong).
wxString CreateWorkFolder(const wxString& root, wxString* why = nullptr, platform::LockedFolder* lock = nullptr);

// Whether `name` has the form of a work folder's name.
bool IsWorkFolderName(const wxString& name);
