#pragma once

// Turning the command text of a command action into the arguments of the
// program it starts. No shell is involved: the text is split by the shell's
// quoting rules, and nothing in it is expanded or run.

#include <utility>
#include <vector>

#include <wx/string.h>

// Splits the text into arguments. Blanks (spaces, tabs, line ends) separate
// arguments; '...' keeps everything inside as it is; "..." keeps everything
// inside except that a backslash before " \ $ ` keeps that character alone
// (a backslash before a line end removes both); outside quotes a backslash
// keeps the next character as it is. Quoted text joins the text around it
// into one argument, and "" or '' is an empty argument. $, `, ;, &, |, *,
// ~ and the like are ordinary characters. False, with the reason in `why`,
// for an unclosed quote or a backslash at the very end.
bool SplitCommandLine(const wxString& text, std::vector<wxString>& arguments, wxString* why = nullptr);

// (place holder, value) pairs; where two could start at one place, the first
// listed wins.
using Placeholders = std::vector<std::pair<wxString, wxString>>;

// The argument with every place holder replaced by its value, in one pass
// from left to right: a value put in is never searched again, so a value
// that holds a place holder's text keeps it.
wxString SubstitutePlaceholders(const wxString& argument, const Placeholders& placeholders);
