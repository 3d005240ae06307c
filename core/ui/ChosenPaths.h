#pragma once

// What a file or folder dialog whose folder or file must exist does with
// the path its chooser gives back, without the windows. The chooser takes
// a path the user typed as it is, also one that names nothing (GTK's file
// chooser completes a name that is no text to its readable form, which no
// file has): the dialog tells the user and stays open.

#include <wx/string.h>

// Whether `path` names what the dialog asks for: a folder (`folder`), or
// anything of that name; links are followed.
bool IsChosenPathThere(const wxString& path, bool folder);

// The message for a chosen path that names nothing, naming the path as it
// is given (the caller shows it readably).
wxString MissingChosenPathText(const wxString& path, bool folder);
