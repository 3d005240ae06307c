#pragma once

// The text of the main window's info bar, ready to be wrapped to the bar's
// width: a name in quotes (a job's title, a file's name) is kept whole on
// one line, since the halves of "My Docs.quorveljob" on two lines read as
// two names.

#include <wx/string.h>

namespace InfoBarText {

// `text` with the spaces inside each pair of double quotes made
// non-breaking (U+00A0); the pairs are counted line by line. Wrapping
// breaks lines only at the spaces that are left.
wxString KeepQuotedNamesWhole(const wxString& text);

}  // namespace InfoBarText
