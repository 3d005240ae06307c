/*
 * Splits a command text into arguments and fills place holders into an argument. SplitCommandLine
 * runs a CommandLineSplitter into a local vector and moves it into `arguments` only on success, so
 * on failure the caller's vector is left as it was. The splitter's readers share the iterator
 * `it`, the argument being built in `current` and `inArgument`. Split decides what the next
 * character opens, and each reader moves `it` past what it consumes and appends to `current`.
 */
#include "jobs/CommandArguments.h"

namespace {

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EscapableInDoubleQuotes(wxUniChar c)
{
    return c == '"' || c == '\\' || c == '$' || c == '`';
}

// Reads the text one argument at a time.
class CommandLineSplitter {
public:
    explicit CommandLineSplitter(const wxString& text) : text(text) {}

    bool Split(std::vector<wxString>& arguments, wxString* why)
    {
        // `it` is a member so each reader goes on from where the loop stopped and hands back the
        // position after what it consumed.
        for (it = text.begin(); it != text.end();) {
            if (IsBlank(*it)) {
                EndArgument(arguments);
                ++it;
                continue;
            }
            // Checked before the backslash case below, which would otherwise keep the line end as
            // an escaped character. It neither ends nor starts an argument: "ab\<line end>cd"
            // gives "abcd", and the pair alone gives no argument.
            if (IsLineContinuation()) {
                it += 2;
                continue;
            }
            // Set before reading, so '' or "" still ends as an empty argument though `current`
            // stays empty.
            inArgument = true;
            const wxUniChar c = *it++;
            bool read = true;
            if (c == '\'')
                read = ReadSingleQuoted(why);
            else if (c == '"')
                read = ReadDoubleQuoted(why);
            else if (c == '\\')
                read = ReadEscaped(why);
            else
                current += c;
            if (!read)
                return false;
        }
        EndArgument(arguments);
        return true;
    }

private:
    void EndArgument(std::vector<wxString>& arguments)
    {
        // Without this guard, consecutive blanks would each push an empty argument.
        if (inArgument)
            arguments.push_back(current);
        current.clear();
        inArgument = false;
    }

    bool ReadSingleQuoted(wxString* why)
    {
        while (it != text.end()) {
            const wxUniChar c = *it++;
            if (c == '\'')
                return true;
            current += c;
        }
        return Fail(why, "a quote (') is not closed");
    }

    bool ReadDoubleQuoted(wxString* why)
    {
        while (it != text.end()) {
            const wxUniChar c = *it++;
            if (c == '"')
                return true;
            // A backslash before any other character stays with it, so "a\b" in double quotes
            // gives a\b. A backslash as the last character is kept and the loop then ends as an
            // unclosed quote.
            if (c == '\\' && it != text.end()) {
                if (*it == '\n') {
                    ++it;
                    continue;
                }
                if (EscapableInDoubleQuotes(*it)) {
                    current += *it++;
                    continue;
                }
            }
            current += c;
        }
        return Fail(why, "a quote (\") is not closed");
    }

    bool ReadEscaped(wxString* why)
    {
        if (it == text.end())
            return Fail(why, "the text ends with a backslash");
        current += *it++;
        return true;
    }

    // A backslash before a line end joins the lines and is no character.
    bool IsLineContinuation() const
    {
        // The end check means a final lone backslash goes to ReadEscaped, which reports it.
        return *it == '\\' && it + 1 != text.end() && *(it + 1) == '\n';
    }

    static bool Fail(wxString* why, const char* reason)
    {
        // `why` may be null when the caller wants no reason.
        if (why)
            *why = reason;
        return false;
    }

    const wxString& text;
    wxString::const_iterator it;
    wxString current;
    bool inArgument = false;
};

}  // namespace

bool SplitCommandLine(const wxString& text, std::vector<wxString>& arguments, wxString* why)
{
    std::vector<wxString> split;
    CommandLineSplitter splitter(text);
    if (!splitter.Split(split, why))
        return false;
    arguments = std::move(split);
    return true;
}

wxString SubstitutePlaceholders(const wxString& argument, const Placeholders& placeholders)
{
    wxString result;
    size_t at = 0;
    // Each position tries the place holders in list order and takes the first match. With
    // ("%f","x") listed before ("%ff","y"), "%ffz" gives "xfz". An empty place holder is skipped,
    // so `at` advances on every pass.
    while (at < argument.length()) {
        bool replaced = false;
        for (const auto& [placeholder, value] : placeholders) {
            if (!placeholder.empty() && argument.compare(at, placeholder.length(), placeholder) == 0) {
                result += value;
                at += placeholder.length();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += argument[at++];
    }
    return result;
}
