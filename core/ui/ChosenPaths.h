#pragma once

// Where a file or folder dialog opens, and what one whose folder or file
// must exist does with the path its chooser gives back, without the
// windows. The chooser takes a path the user typed as it is, also one that
// names nothing (GTK's file chooser completes a name that is no text to its
// readable form, which no file has): the dialog tells the user and stays
// open.

#include <initializer_list>

#include <wx/string.h>

// The folder a file or folder dialog opens in: the first of `candidates`
// that is a folder named by its full path (for a picker: the folder its
// field names, then the source folder being edited), else the user's home
// folder. Never none: without a folder GTK's chooser opens on its recent
// files, where a typed path and Enter choose nothing.
wxString DialogStartFolder(std::initializer_list<wxString> candidates);

// Whether `path` names what the dialog asks for: a folder (`folder`), or
// anything of that name; links are followed.
bool IsChosenPathThere(const wxString& path, bool folder);

// The message for a chosen path that names nothing, naming the path as it
// is given (the caller shows it readably).
wxString MissingChosenPathText(const wxString& path, bool folder);
