/*
 * Copies the text through unchanged except for quoted names. Each name runs from its opening quote
 * to its closing quote, a line break or the end of the text, and Kept makes its spaces
 * non-breaking unless `fits` refuses it.
 */
#include "core/ui/InfoBarText.h"

namespace InfoBarText {

namespace {

// The quoted name as it is shown: its spaces non-breaking when it fits.
wxString Kept(const wxString& quotedName, const FitsOnALine& fits)
{
    // With no `fits`, every name has its spaces replaced.
    if (fits && !fits(quotedName))
        return quotedName;
    wxString kept = quotedName;
    kept.Replace(" ", wxString(wxUniChar(0x00A0)));
    return kept;
}

}  // namespace

wxString KeepQuotedNamesWhole(const wxString& text, const FitsOnALine& fits)
{
    wxString kept;
    kept.reserve(text.length());
    wxString name;
    bool quoted = false;
    for (const wxUniChar c : text) {
        // A line break closes an open quote. The name is emitted first, and the break then falls
        // through and is copied as plain text.
        if (quoted && c == '\n') {
            kept += Kept(name, fits);
            quoted = false;
        }
        if (!quoted && c == '"') {
            quoted = true;
            name = c;
            continue;
        }
        if (!quoted) {
            kept += c;
            continue;
        }
        name += c;
        if (c == '"') {
            kept += Kept(name, fits);
            quoted = false;
        }
    }
    // A quote still open at the end keeps the rest of the text.
    if (quoted)
        kept += Kept(name, fits);
    return kept;
}

}  // namespace InfoBarText
