#pragma once

// The folder below which operations make their work folders.

#include <wx/string.h>

struct WorkRoot {
    // With separator.
    wxString folder;
    // Why no work folder can be made there; empty when one may be.
    wxString why;
};

// The program's own folder in the folder chosen in Settings
// (WorkRootInChosenFolder), while the chosen folder can be used
// (UsableChosenFolder, which tells once when it cannot); otherwise the
// default one (FindDefaultWorkRoot), made when missing. The first time in
// the program's run that the default temporary folder is passed over, a
// notification says where the work folders go instead, or why they cannot
// be made. Any thread.
WorkRoot FindWorkRoot();

// At start: finds the folder, so that a chosen or default temporary folder
// that cannot be used is told from the start on.
void CheckWorkRootAtStart();
