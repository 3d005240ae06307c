#pragma once

#include <wx/string.h>

// True when the text can be a job's title. A title names the job's file and
// its folders, so it must be usable as one file name: not empty, not "." or
// "..", no path separator ('/' or '\\'), no control character and none of
// the characters that HasInvalidFileNameChars refuses.
bool IsValidJobTitle(const wxString& title);
