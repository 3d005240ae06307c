#include "core/ui/InfoBarText.h"

namespace InfoBarText {

wxString KeepQuotedNamesWhole(const wxString& text)
{
    const wxUniChar noBreakSpace(0x00A0);
    wxString kept;
    kept.reserve(text.length());
    bool quoted = false;
    for (const wxUniChar c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n')
            quoted = false;
        kept += quoted && c == ' ' ? noBreakSpace : c;
    }
    return kept;
}

}  // namespace InfoBarText
