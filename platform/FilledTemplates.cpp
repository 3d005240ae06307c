/*
 * Decides whether bytes found in a file are a template filled in by the program.
 * OwnTemplateFilling matches the template's text around its single placeholder at both ends of the
 * bytes and returns what stands between them. FillsOwnTemplate lets the caller judge that filling
 * as a quoted path. Unescaped and IsRunnableProgram are helpers beside them.
 */
#include "platform/FilledTemplates.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/NativePath.h"

namespace platform {

const char* const kOwnEntryKey = "X-Quorvel-Installed=true";

std::optional<wxString> OwnTemplateFilling(const std::string& found, const wxString& text, const wxString& placeholder)
{
    const size_t at = text.find(placeholder);
    // A template without the marking key, or with the placeholder missing or repeated, has no
    // single filling to read back.
    if (!text.Contains(kOwnEntryKey) || at == wxString::npos ||
        text.find(placeholder, at + placeholder.length()) != wxString::npos)
        return std::nullopt;
    const std::string before = text.Left(at).utf8_string();
    const std::string after = text.Mid(at + placeholder.length()).utf8_string();
    // Requiring `found` to be longer than prefix and suffix together rejects an empty filling, and
    // a prefix and suffix that would overlap in `found`.
    if (found.size() <= before.size() + after.size() || found.compare(0, before.size(), before) != 0 ||
        found.compare(found.size() - after.size(), after.size(), after) != 0)
        return std::nullopt;
    const std::string filling = found.substr(before.size(), found.size() - before.size() - after.size());
    const wxString asText = wxString::FromUTF8(filling);
    // Bytes that are no UTF-8 were never written by the program.
    if (asText.utf8_string() != filling)
        return std::nullopt;
    return asText;
}

bool FillsOwnTemplate(const std::string& found, const wxString& text, const wxString& placeholder,
                      const std::function<bool(const wxString& quoted)>& isQuotedPath)
{
    const std::optional<wxString> filling = OwnTemplateFilling(found, text, placeholder);
    return filling && isQuotedPath(*filling);
}

wxString Unescaped(const wxString& text, const std::vector<std::pair<wxString, wxString>>& escapes)
{
    wxString plain;
    for (size_t at = 0; at < text.length();) {
        bool replaced = false;
        // The first listed sequence that matches at a position wins, so a sequence that another
        // one begins with must come after it.
        for (const auto& [sequence, meaning] : escapes) {
            if (text.compare(at, sequence.length(), sequence) == 0) {
                plain += meaning;
                at += sequence.length();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            plain += text[at++];
    }
    return plain;
}

bool IsRunnableProgram(const wxString& program)
{
    struct stat info {};
    // stat follows links, so a link to a regular file that may be executed counts as runnable.
    return ::stat(NativePath(program).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(NativePath(program).c_str(), X_OK) == 0;
}

}  // namespace platform
