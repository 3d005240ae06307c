#include "core/ui/ShownPathField.h"

#include "platform/ExactFileNames.h"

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
    const size_t nameStart = chosen.rfind('/') + 1;
    return chosen.substr(0, nameStart) + PathOf(chosen.substr(nameStart));
}
