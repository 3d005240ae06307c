#include "jobs/JobTitle.h"

#include "core/Paths.h"

namespace {

bool IsControlCharacter(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

}  // namespace

bool IsValidJobTitle(const wxString& title)
{
    if (title.empty() || title == "." || title == "..")
        return false;
    if (HasInvalidFileNameChars(title))
        return false;
    for (wxUniChar c : title) {
        if (c == '/' || c == '\\' || c == kPathSeparator || IsControlCharacter(c))
            return false;
    }
    return true;
}
