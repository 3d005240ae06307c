#include "jobs/JobTitle.h"

#include "core/Paths.h"
#include "core/XmlFile.h"

namespace {

bool IsControlCharacter(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

}  // namespace

const char* const kJobTitleTooLongText =
    "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4).";

bool IsJobTitleTooLong(const wxString& title)
{
    return title.utf8_str().length() > kLongestJobTitleBytes;
}

bool IsValidJobTitle(const wxString& title)
{
    if (title.empty() || title == "." || title == ".." || IsJobTitleTooLong(title))
        return false;
    // The job file holds the title as XML text.
    if (HasInvalidFileNameChars(title) || !IsXmlText(title))
        return false;
    for (wxUniChar c : title) {
        if (c == '/' || c == '\\' || c == kPathSeparator || IsControlCharacter(c))
            return false;
    }
    return true;
}
