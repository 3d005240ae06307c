#pragma once

// The shadow-copy helper program (tools/QvVss) as the engine sees it: where
// it lies, how its command lines are taken apart into the arguments it is
// started with, and where a backup's root lies on a shadow copy.

#include <vector>

#include <wx/string.h>

// The helper: "QvVss" in the folder of the running executable, started by
// this full path only. Any thread.
wxString ShadowCopyHelperProgram();
// Another helper program in its place (a full path); empty text puts the
// one beside the executable back.
void SetShadowCopyHelperProgram(const wxString& program);

// The arguments of a command line of the helper, "<helper> -c <volume>" or
// "<helper> -d <shadow copy>": the helper, the option and everything after
// it as one argument, blanks included. Empty when the text is no such
// command of the current helper, which is then never started.
std::vector<wxString> ShadowCopyHelperArguments(const wxString& command);

// The folder on the shadow copy that holds what `source` holds: the shadow
// copy's path, then the source's path from its first separator on, with one
// separator between them and one at the end. On Linux, where the volume "/"
// is its own shadow copy, this is the source itself.
wxString ShadowCopyRoot(const wxString& shadowCopyPath, const wxString& source);
