/*
 * Keeps the exact path beside the readable text it produced for a field, so that field text can be
 * mapped back to a path. It also rebuilds a save dialog's choice from that choice's exact folder
 * and the field's name.
 */
#include "core/ui/ShownPathField.h"

#include <sys/stat.h>

#include "platform/ExactFileNames.h"
#include "platform/NativePath.h"

wxString ShownPathField::Show(const wxString& path)
{
    exact = path;
    shown = platform::ShownName(path);
    return shown;
}

wxString ShownPathField::PathOf(const wxString& text) const
{
    return text == shown ? exact : text;
}

wxString ShownPathField::PathWithNameOf(const wxString& chosen) const
{
    // With no '/' in `chosen`, rfind gives npos, and adding one wraps to 0, so the whole text is
    // taken as the name.
    const size_t nameStart = chosen.rfind('/') + 1;
    return chosen.substr(0, nameStart) + PathOf(chosen.substr(nameStart));
}

bool ShownPathField::ReplacesUnasked(const wxString& chosen) const
{
    const wxString target = PathWithNameOf(chosen);
    struct stat status {};
    return target != chosen && ::lstat(NativePath(target).c_str(), &status) == 0;
}
