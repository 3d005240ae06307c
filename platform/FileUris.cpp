/*
 * Turns the selection a file manager hands over, a list of URIs, into local paths. UriLines splits
 * the list at line breaks. LocalPathOfUri checks each line's scheme and host, refuses a fragment,
 * and passes the path part, leading '/' kept, to Unescaped, which decodes it byte by byte.
 */
#include "platform/FileUris.h"

#include <cctype>
#include <string>

namespace platform {

namespace {

constexpr const char* kFileScheme = "file://";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const int lower = std::tolower(static_cast<unsigned char>(c));
    // Upper-case hexadecimal digits count too: 'C' and 'c' both give 12.
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& start)
{
    if (text.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        // Only the text is lowered, so `start` must be given in lower case, as kFileScheme is.
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i])
            return false;
    }
    return true;
}

// Decodes the %XX sequences of a URI's path; false, with the reason, when
// one is broken or stands for a byte that no name may hold.
bool Unescaped(const std::string& escaped, std::string& path, std::string& why)
{
    path.clear();
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '%') {
            path += escaped[i];
            continue;
        }
        // Both digits must lie inside the string: a trailing "%4" fails here instead of reading
        // past its end.
        const int high = i + 2 < escaped.size() ? HexValue(escaped[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(escaped[i + 2]) : -1;
        if (low < 0) {
            why = "it holds a '%' that is not followed by two hexadecimal digits";
            return false;
        }
        const char byte = static_cast<char>(high * 16 + low);
        // A decoded '/' would split one name into two, so "%2F" is refused rather than turned into
        // a separator.
        if (byte == '\0' || byte == '/') {
            why = byte == '\0' ? "it holds an encoded NUL byte" : "it holds an encoded '/'";
            return false;
        }
        path += byte;
        i += 2;
    }
    return true;
}

}  // namespace

std::vector<std::string> UriLines(const std::string& list)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos)
            end = list.size();
        // Consecutive or trailing line breaks give empty spans, which are skipped; an empty list
        // gives no lines at all.
        if (end > start)
            lines.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool LocalPathOfUri(const std::string& uri, std::string& path, std::string& why)
{
    if (!StartsWithIgnoringCase(uri, kFileScheme)) {
        why = "it is not a local file";
        return false;
    }
    const size_t hostStart = std::char_traits<char>::length(kFileScheme);
    const size_t pathStart = uri.find('/', hostStart);
    const std::string host = uri.substr(hostStart, pathStart - hostStart);
    if (pathStart == std::string::npos || !(host.empty() || host == "localhost")) {
        why = "it is not a local file";
        return false;
    }
    const std::string escaped = uri.substr(pathStart);
    if (escaped.find('#') != std::string::npos) {
        why = "it holds a fragment after '#'";
        return false;
    }
    return Unescaped(escaped, path, why);
}

}  // namespace platform
