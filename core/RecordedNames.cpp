/*
 * Encodes and decodes the recorded form of file names. RecordedNameOfBytes walks the bytes one
 * UTF-8 character at a time and turns each byte that starts no valid character, or belongs to a
 * character XML cannot carry, into a tab and two upper-case hex digits; BytesOfRecord reverses
 * that. RecordedName and NameOfRecord wrap the byte functions for wxString and return the text
 * unchanged when it needs no escaping.
 */
#include "core/RecordedNames.h"

#include <algorithm>

#include "platform/ExactFileNames.h"

namespace {

constexpr char kEscape = '\t';
const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower-case digits give -1, so a tab followed by "0a" is not read as an escape.
    return -1;
}

// True for a character (its UTF-8 bytes) that XML cannot carry.
bool UnfitForXml(std::string_view character)
{
    const auto lead = static_cast<unsigned char>(character[0]);
    return (character.size() == 1 && lead < 0x20) || character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF";
}

void AppendEscapedByte(std::string& out, unsigned char byte)
{
    out += kEscape;
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool NeedsEscape(wxUniChar c)
{
    const uint32_t code = c.GetValue();
    return code < 0x20 || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF;
}

}  // namespace

std::string RecordedNameOfBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = platform::Utf8CharacterLength(bytes.substr(at));
        if (length == 0) {
            // A byte that starts no valid character is escaped on its own, so 0xFF becomes a tab,
            // 'F', 'F', and the walk goes on at the next byte.
            AppendEscapedByte(out, static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        const std::string_view character = bytes.substr(at, length);
        if (UnfitForXml(character)) {
            for (const char byte : character)
                AppendEscapedByte(out, static_cast<unsigned char>(byte));
        } else {
            out.append(character);
        }
        at += length;
    }
    return out;
}

wxString RecordedName(const wxString& name)
{
    if (std::none_of(name.begin(), name.end(), NeedsEscape))
        return name;
    return wxString::FromUTF8(RecordedNameOfBytes(platform::BytesOfName(name)));
}

std::string BytesOfRecord(std::string_view record)
{
    std::string bytes;
    bytes.reserve(record.size());
    for (size_t at = 0; at < record.size(); ++at) {
        // A tab followed by two upper-case hex digits becomes one byte: a tab then "1F" gives
        // 0x1F. A tab without two such digits is copied as it is.
        if (record[at] == kEscape && at + 2 < record.size() && HexValue(record[at + 1]) >= 0 &&
            HexValue(record[at + 2]) >= 0) {
            bytes += static_cast<char>(HexValue(record[at + 1]) * 16 + HexValue(record[at + 2]));
            at += 2;
        } else {
            bytes += record[at];
        }
    }
    return bytes;
}

wxString NameOfRecord(const wxString& record)
{
    if (record.find(kEscape) == wxString::npos)
        return record;
    return platform::NameOfBytes(BytesOfRecord(record.utf8_string()));
}
