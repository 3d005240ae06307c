#pragma once

// The text of the main window's info bar, ready to be wrapped to the bar's
// width: a name in quotes (a job's title, a file's name) is kept whole on
// one line, since the halves of "My Docs.quorveljob" on two lines read as
// two names.

#include <functional>

#include <wx/string.h>

namespace InfoBarText {

// Tells whether a quoted name, with its quotes, fits on one line.
using FitsOnALine = std::function<bool(const wxString& quotedName)>;

// `text` with the spaces inside each pair of double quotes made
// non-breaking (U+00A0); the pairs are counted line by line, and an
// unclosed quote keeps the rest of its line. Wrapping breaks lines only at
// the spaces that are left. A name that `fits` refuses keeps its spaces:
// broken at them it reads better than a line that runs past the bar's edge.
wxString KeepQuotedNamesWhole(const wxString& text, const FitsOnALine& fits = nullptr);

}  // namespace InfoBarText
