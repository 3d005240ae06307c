/*
 * Converts file names between raw bytes and wide text without losing any byte, and shows them with
 * escapes that can be read back. ToWChar decodes valid UTF-8 and turns each byte that starts no
 * valid character into kStandInBase plus the byte, so byte 0xE9 alone becomes 0xDCE9. FromWChar
 * turns that range back into the single byte, which makes the round trip exact.
 * InstallExactFileNames makes this conversion the toolkit's file-name conversion. Shown escapes
 * control and unrepresentable characters as uppercase \xNN, and TextOfShown reverses it.
 */
#include "platform/ExactFileNames.h"

#include <cstring>
#include <cwchar>

namespace platform {

namespace {

// Only bytes 0x80 to 0xFF can fail to decode, because every byte below 0x80 is a whole character.
// Their characters therefore span exactly kFirstStandIn to kLastStandIn.
constexpr wchar_t kFirstStandIn = 0xDC80;
constexpr wchar_t kLastStandIn = 0xDCFF;
constexpr wchar_t kStandInBase = 0xDC00;

// The character that a valid UTF-8 sequence at `bytes` (of at most `left`
// bytes) encodes, and its length; 0 for a byte that begins none (a stray
// byte, an overlong form, a surrogate, a code point past U+10FFFF, or a
// sequence cut short).
size_t DecodeUtf8(const unsigned char* bytes, size_t left, wchar_t& code)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    // 0xC0 and 0xC1 are excluded because they can only begin overlong forms. For example, 0xC3
    // 0xA9 builds (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so U+00E9 is returned with
    // length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // `least` rejects overlong forms: 0xE0 0x80 0x80 builds 0, which is below 0x800, so it is no
    // character. The other checks reject past-range values (0xF4 0x90 ...) and surrogates.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code = static_cast<wchar_t>(value);
    return length;
}

// The UTF-8 bytes of a character (no surrogate, at most U+10FFFF).
size_t EncodeUtf8(uint32_t code, char* out)
{
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

bool IsControl(uint32_t code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

void AppendEscaped(wxString& shown, unsigned char byte)
{
    shown += wxString::Format("\\x%02X", static_cast<unsigned>(byte));
}

const ExactFileNameConv& Conversion()
{
    // A function-local static is built once on first use; the C++ language makes that first
    // construction happen only once even across threads.
    static const ExactFileNameConv conversion;
    return conversion;
}

}  // namespace

size_t ExactFileNameConv::ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen) const
{
    // With wxNO_LEN the terminating NUL is converted too, so the count returned includes it.
    if (srcLen == wxNO_LEN)
        srcLen = std::strlen(src) + 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    size_t out = 0;
    for (size_t at = 0; at < srcLen;) {
        wchar_t code = 0;
        size_t length = DecodeUtf8(bytes + at, srcLen - at, code);
        if (length == 0) {
            code = static_cast<wchar_t>(kStandInBase + bytes[at]);
            length = 1;
        }
        // A null dst only counts characters; NameOfBytes relies on this to size its buffer before
        // the second call.
        if (dst) {
            if (out >= dstLen)
                return wxCONV_FAILED;
            dst[out] = code;
        }
        ++out;
        at += length;
    }
    return out;
}

size_t ExactFileNameConv::FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen) const
{
    if (srcLen == wxNO_LEN)
        srcLen = std::wcslen(src) + 1;
    size_t out = 0;
    char encoded[4];
    for (size_t i = 0; i < srcLen; ++i) {
        const auto code = static_cast<uint32_t>(src[i]);
        size_t length = 0;
        // Each wchar_t is taken as one code point. Characters in the byte range become that one
        // byte again. Any other surrogate, or a value above U+10FFFF, makes the whole conversion
        // fail.
        if (code >= static_cast<uint32_t>(kFirstStandIn) && code <= static_cast<uint32_t>(kLastStandIn)) {
            encoded[0] = static_cast<char>(code - kStandInBase);
            length = 1;
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return wxCONV_FAILED;
        } else {
            length = EncodeUtf8(code, encoded);
        }
        if (dst) {
            if (out + length > dstLen)
                return wxCONV_FAILED;
            std::memcpy(dst + out, encoded, length);
        }
        out += length;
    }
    return out;
}

void InstallExactFileNames()
{
    // wxConvFileName is a non-const pointer, which is why const_cast is needed. It points at the
    // single static object from Conversion, which lives for the rest of the program.
    wxConvFileName = const_cast<ExactFileNameConv*>(&Conversion());
    // The toolkit makes its UTF-8 conversion on first use, without a lock:
    // it is made here, at start, before any thread could be the first.
    static_cast<void>(wxGet_wxConvUTF8());
}

wxString NameOfBytes(std::string_view bytes)
{
    if (bytes.empty())
        return wxString();
    const size_t length = Conversion().ToWChar(nullptr, 0, bytes.data(), bytes.size());
    std::wstring text(length, L'\0');
    Conversion().ToWChar(text.data(), length, bytes.data(), bytes.size());
    return wxString(text.data(), length);
}

std::string BytesOfName(const wxString& name)
{
    if (name.empty())
        return std::string();
    const wchar_t* text = name.wc_str();
    // A name holding a surrogate that carries no byte cannot be converted, and BytesOfName then
    // returns an empty string.
    const size_t length = Conversion().FromWChar(nullptr, 0, text, name.length());
    if (length == wxCONV_FAILED)
        return std::string();
    std::string bytes(length, '\0');
    Conversion().FromWChar(bytes.data(), length, text, name.length());
    return bytes;
}

// An empty view counts as UTF-8.
bool IsUtf8(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
        wchar_t code = 0;
        const size_t length = DecodeUtf8(data + at, bytes.size() - at, code);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

size_t Utf8CharacterLength(std::string_view bytes)
{
    wchar_t code = 0;
    // Returns 0 both for an empty view and for one that does not start with a valid character.
    return bytes.empty() ? 0 : DecodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), code);
}

namespace {

// A byte of a name that is not part of a UTF-8 character, when `c` stands
// for one.
bool IsStandInForByte(wxUniChar c, unsigned char& byte)
{
    const uint32_t code = c.GetValue();
    if (code < static_cast<uint32_t>(kFirstStandIn) || code > static_cast<uint32_t>(kLastStandIn))
        return false;
    byte = static_cast<unsigned char>(code - kStandInBase);
    return true;
}

bool Escaped(const wxString& text, size_t at, bool keepLineBreaks)
{
    const uint32_t code = text[at].GetValue();
    if (code == '\n')
        return !keepLineBreaks;
    // A backslash directly followed by 'x' is escaped too. For example, name a\x41 shows as
    // a\x5Cx41, which TextOfShown reads back as a backslash followed by the literal x41, not as
    // the letter A.
    return IsControl(code) || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
           (code == '\\' && at + 1 < text.length() && text[at + 1] == 'x');
}

wxString Shown(const wxString& name, bool keepLineBreaks)
{
    size_t first = 0;
    // Most names need no escape, and they are returned as they are without building a new string.
    while (first < name.length() && !Escaped(name, first, keepLineBreaks))
        ++first;
    if (first == name.length())
        return name;
    wxString shown = name.Left(first);
    for (size_t i = first; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        const uint32_t code = c.GetValue();
        unsigned char byte = 0;
        if (!Escaped(name, i, keepLineBreaks)) {
            shown += c;
        } else if (IsStandInForByte(c, byte)) {
            // A character that carries a byte is shown as that byte, for example 0xDCE9 as \xE9.
            AppendEscaped(shown, byte);
        } else if (code == static_cast<uint32_t>(kNulStandIn)) {
            AppendEscaped(shown, 0);
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            // A surrogate or out-of-range value that carries no byte has no bytes to show, so it
            // becomes U+FFFD and cannot be read back.
            shown += wxUniChar(0xFFFD);
        } else {
            char encoded[4];
            // Any other escaped character is shown as its UTF-8 bytes: a tab as \x09, and U+0085
            // as \xC2\x85.
            const size_t length = EncodeUtf8(code, encoded);
            for (size_t k = 0; k < length; ++k)
                AppendEscaped(shown, static_cast<unsigned char>(encoded[k]));
        }
    }
    return shown;
}

// The byte that "\xNN" at `at` in `text` writes, when one is there.
bool EscapedByteAt(const wxString& text, size_t at, unsigned char& byte)
{
    // Only uppercase hex digits are accepted, as AppendEscaped writes them. A lowercase \xe9 stays
    // as literal text.
    if (at + 4 > text.length() || text[at] != '\\' || text[at + 1] != 'x')
        return false;
    unsigned value = 0;
    for (size_t i = at + 2; i < at + 4; ++i) {
        const wxUniChar c = text[i];
        if (c >= '0' && c <= '9')
            value = value * 16 + static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
    }
    byte = static_cast<unsigned char>(value);
    return true;
}

// The characters that a run of escaped bytes stood for: each UTF-8
// character (a control character, a backslash) itself, each other byte
// its stand-in.
void AppendBytesRead(wxString& text, const std::string& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
        wchar_t code = 0;
        size_t length = DecodeUtf8(data + at, bytes.size() - at, code);
        // A NUL decoded from \x00 is stored as kStandInBase itself, not as a NUL character inside
        // the string.
        if (length == 0 || code == 0) {
            code = static_cast<wchar_t>(kStandInBase + data[at]);
            length = 1;
        }
        text += wxUniChar(static_cast<wxUint32>(code));
        at += length;
    }
}

}  // namespace

wxString TextOfShown(const wxString& shown)
{
    wxString text;
    std::string run;
    unsigned char byte = 0;
    for (size_t at = 0; at < shown.length();) {
        // Consecutive escapes are gathered into one run before decoding, so \xC2\x85 becomes one
        // U+0085 and not two separate byte characters.
        if (EscapedByteAt(shown, at, byte)) {
            run += static_cast<char>(byte);
            at += 4;
            continue;
        }
        AppendBytesRead(text, run);
        run.clear();
        text += shown[at++];
    }
    AppendBytesRead(text, run);
    return text;
}

wxString ShownName(const wxString& name)
{
    // Line breaks are escaped in names.
    return Shown(name, false);
}

wxString ShownText(const wxString& text)
{
    // In text, line breaks are kept as they are; every other escape rule is the same as for names.
    return Shown(text, true);
}

}  // namespace platform
