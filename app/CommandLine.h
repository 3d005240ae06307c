#pragma once

// The program's command line as it was given, and the folder it was given
// in. The arguments are taken as the bytes they are, whatever the locale
// (as the requests on the socket are; platform/ExactFileNames.h), and a
// path among them is made
// full from the folder the program was started in; the program itself then
// works in its working folder (platform::WorkingFolder), never in that one.

#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "app/StartupPlan.h"

// Called first in main, before the toolkit starts: keeps the arguments and
// the current folder, then makes the working folder current.
void TakeCommandLine(int argc, char** argv);

// The arguments after the program's name, each as the text of its exact
// bytes. `toolkitArguments` are the arguments the toolkit left (wxApp::argv,
// decoded by the locale, its own options such as --display taken out): a
// given argument counts when the toolkit left it, or never saw it because
// the locale could not decode it. Without given arguments, those the
// toolkit left.
wxArrayString ArgumentsAsGiven(const std::vector<std::string>& given, const wxArrayString& toolkitArguments);

// `path` made full from `startFolder`; as it is when empty, already full,
// or when the start folder is not known (empty).
wxString FullPathFrom(const wxString& startFolder, const wxString& path);

// The command of the command line kept by TakeCommandLine (or, when it was
// not called, `toolkitArguments` alone); a request's path is full.
StartupCommand StartCommand(const wxArrayString& toolkitArguments);

// The two switches that carry a path: /createbackupjob and /viewsnapshots.
bool IsRequest(const StartupCommand& command);
