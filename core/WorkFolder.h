#pragma once

#include <vector>

#include <wx/string.h>

namespace platform {
class LockedFolder;
}

// Makes a new, empty work folder with a random name of 20 letters below
// `root`, a folder only this user controls (made when missing; a link, a
// non-folder or another user's folder is refused), private to this user.
// The folder is created exclusively: an existing folder is never reused.
// With `lock`, the new folder is held locked there for as long as its owner
// keeps `lock`, so that the clean-up after ended runs leaves it alone.
// Returns its path ending with the separator, or empty text on failure
// (`why` then says what went wrong).
wxString CreateWorkFolder(const wxString& root, wxString* why = nullptr, platform::LockedFolder* lock = nullptr);

// Whether `name` has the form of a work folder's name.
bool IsWorkFolderName(const wxString& name);

// Where work folders go when Settings chooses no folder for them.
struct DefaultWorkRoot {
    // With separator: the folder used, or, when none can be, the last one
    // tried.
    wxString folder;
    // Why the default temporary folder is not used; empty when it is.
    wxString passedOver;
    // Why no folder can be used; empty when `folder` can.
    wxString why;
};

// The default temporary folder (AppTempFolder) when it is the program's own
// (platform::MakeMarkedFolder: made and marked when missing; a folder of the
// user's of its name is left as it is); otherwise (that folder of the
// user's, another user's folder, a link, a file) the program's folder "tmp"
// in the user's cache folder, made when missing and made private.
DefaultWorkRoot FindDefaultWorkRoot();

// Where work folders go when a temporary folder is chosen in Settings: never
// directly in the chosen folder, which may hold anything of the user's, but
// in the program's own folder there (OwnTempFolderIn), made and known by its
// mark as the default one is. With separator; `why`, when given, receives
// why it cannot be used (a folder of the user's of its name, a link, a file
// or another user's folder in its place, or it cannot be made), and is left
// as it is otherwise.
wxString WorkRootInChosenFolder(const wxString& chosen, wxString* why = nullptr);

// A folder that may hold work folders of the program's.
struct WorkRootPlace {
    // With separator.
    wxString folder;
    // Whether it is the program's own only when it holds the program's
    // mark (in a temporary folder); else it is by its place (in the
    // program's cache folder).
    bool marked = false;
};

// The folders that may hold work folders of the program's: those that
// FindDefaultWorkRoot may use, the default first, and, when `chosen` names a
// chosen temporary folder, the program's own folder in it. Makes nothing.
std::vector<WorkRootPlace> WorkRootPlaces(const wxString& chosen);

// Those of WorkRootPlaces that are there and are the program's own, which a
// backup leaves out; checks without making anything.
std::vector<wxString> OwnWorkRoots(const wxString& chosen);
