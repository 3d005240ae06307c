#include "core/WorkFolder.h"

#include "core/Format.h"
#include "core/Paths.h"
#include "platform/Folders.h"

wxString CreateWorkFolder(const wxString& root, wxString* why)
{
    const wxString base = WithTrailingBackslash(root);
    if (!platform::EnsurePrivateFolder(base, why))
        return wxString();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const wxString folder = base + RandomLetters(20);
        if (platform::MakeFolderExclusive(folder))
            return folder + kPathSeparator;
    }
    if (why)
        *why = "cannot create a work folder in " + base;
    return wxString();
}
