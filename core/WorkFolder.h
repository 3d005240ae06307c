#pragma once

#include <wx/string.h>

// Makes a new, empty work folder with a random name of 20 letters below
// `root`, after making sure that `root` is a folder only this user controls.
// The folder is created exclusively: an existing folder is never reused.
// Returns its path ending with the separator, or empty text on failure
// (`why` then says what went wrong).
wxString CreateWorkFolder(const wxString& root, wxString* why = nullptr);
