#pragma once

#include <vector>

#include <wx/string.h>

namespace platform {
class LockedFolder;
}

// How CreateWorkFolder takes the folder it makes the work folder in, which
// it makes when missing.
enum class WorkRootKind {
    // The program's own: it must be a folder only this user controls.
    Own,
    // The one chosen in Settings, taken as it is (a link followed, whoever
    // owns it) where it can be used (WhyChosenFolderCannotBeUsed): the work
    // folder made in it is private all the same.
    Chosen,
};

// Makes a new, empty work folder with a random name of 20 letters below
// `root`, private to this user. The folder is created exclusively: an
// existing folder is never reused. With `lock`, the new folder is held
// locked there for as long as its owner keeps `lock`, so that the clean-up
// after ended runs leaves it alone. Returns its path ending with the
// separator, or empty text on failure (`why` then says what went wrong).
wxString CreateWorkFolder(const wxString& root, wxString* why = nullptr, platform::LockedFolder* lock = nullptr,
                          WorkRootKind kind = WorkRootKind::Own);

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

// The default temporary folder (AppTempFolder), made when missing, when it
// is the user's own folder and not a link; made private when group or
// others may use it. Otherwise (another user's folder, a link, a file) the
// program's folder "tmp" in the user's cache folder, under the same checks.
DefaultWorkRoot FindDefaultWorkRoot();
// The folders that FindDefaultWorkRoot may use, the default first. Makes
// nothing.
std::vector<wxString> DefaultWorkRootPlaces();
