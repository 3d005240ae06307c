#pragma once

// Starting another program without a shell.

#include <functional>
#include <vector>

#include <wx/string.h>

namespace platform {

// Starts arguments[0] (looked up in PATH when it holds no separator) with
// the given arguments, each handed over exactly as it is: no shell reads
// them, so blanks, quotes and characters such as ; & $ ` mean nothing. The
// program gets no input, none of this process's open files but the
// standard output and error, a session of its own, and the soft limit of
// open files this process was started with (OpenFileLimit.h). Returns without
// waiting; the ended program is reaped in the background. It works in
// `workingFolder` when one is named, else in this process's. False, with
// the reason in `why`, when it could not be started.
bool StartProcess(const std::vector<wxString>& arguments, wxString* why = nullptr,
                  const wxString& workingFolder = wxString());

// The same; once the program has ended, `ended` is called with its status
// as waitpid gives it, on a thread of its own.
bool StartProcess(const std::vector<wxString>& arguments, const std::function<void(int status)>& ended,
                  wxString* why = nullptr, const wxString& workingFolder = wxString());

}  // namespace platform
