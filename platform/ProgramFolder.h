#pragma once

// Where this program's executable lies, to start the helper programs that
// are installed beside it by their full path, never through a search.

#include <wx/string.h>

namespace platform {

// The folder holding the running executable, ending with the separator;
// empty when the system does not tell.
wxString ProgramFolder();

// The running executable's full path; empty when the system does not tell.
wxString ProgramPath();

}  // namespace platform
