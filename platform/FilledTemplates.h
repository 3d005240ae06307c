#pragma once

// The files the program writes for the desktop from a template: the
// template's text with its one placeholder replaced by a program's path,
// quoted as the file's format needs. Each holds a key of the program's own,
// so that a file any copy of the program wrote is told from one the user
// wrote or changed, wherever that copy lies.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/string.h>

namespace platform {

// The line that marks a desktop entry (or a Nemo action) as the program's
// own; a script carries it as a comment.
extern const char* const kOwnEntryKey;

// The part that stands in place of `placeholder` (found in `text` once)
// when `found` is `text`, which holds the key of the program's own, with
// the placeholder replaced by UTF-8 text; none when it is not, and for a
// text without the key.
std::optional<wxString> OwnTemplateFilling(const std::string& found, const wxString& text, const wxString& placeholder);

// Whether `found` is `text`, which holds the key of the program's own, with
// `placeholder` (found in it once) replaced by a part that `isQuotedPath`
// takes for a quoted path. False for a text without the key.
bool FillsOwnTemplate(const std::string& found, const wxString& text, const wxString& placeholder,
                      const std::function<bool(const wxString& quoted)>& isQuotedPath);

// `text` with each escape sequence read back, the pairs tried in order at
// each place (sequence, what it stands for); a character that starts none
// is kept.
wxString Unescaped(const wxString& text, const std::vector<std::pair<wxString, wxString>>& escapes);

// Whether `program` is a regular file that can be run: what an entry of the
// program's own names is still there.
bool IsRunnableProgram(const wxString& program);

}  // namespace platform
