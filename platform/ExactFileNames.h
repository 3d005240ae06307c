#pragma once

// File names as the program holds them in text. A Linux file name is any
// bytes but '/' and NUL, and not always UTF-8: trees copied from old disks,
// cameras and other systems hold Latin-1 names, scripts make names with
// control characters. In a wxString, each byte of a name that is not part
// of a UTF-8 character stands as the code point U+DC00 + byte (U+DC80 to
// U+DCFF, lone surrogates, which no UTF-8 text decodes to); every other
// character is itself. So every name turns into text and back into exactly
// its bytes, and two names that differ only in such bytes stay two names.
//
// InstallExactFileNames makes this wx's conversion of file names
// (wxConvFileName), so that fn_str(), wxDir, wxFileName and the program's
// own system calls (platform/NativePath.h) all take and give the exact
// bytes. Every program of the project calls it first thing in main.
//
// Such text is no valid UTF-8: wherever a name is shown or written as text
// (a log line, a window, an XML file), it goes through ShownName or the
// recorded form (core/RecordedNames.h).

#include <string>
#include <string_view>

#include <wx/strconv.h>
#include <wx/string.h>

namespace platform {

// The conversion between a file name's bytes and its text described above.
class ExactFileNameConv : public wxMBConv {
public:
    size_t ToWChar(wchar_t* dst, size_t dstLen, const char* src, size_t srcLen = wxNO_LEN) const override;
    size_t FromWChar(char* dst, size_t dstLen, const wchar_t* src, size_t srcLen = wxNO_LEN) const override;
    wxMBConv* Clone() const override { return new ExactFileNameConv(); }
};

// Makes the conversion above wx's file-name conversion, for the process,
// and the toolkit's own UTF-8 conversion (once, before any thread starts).
void InstallExactFileNames();

// The text of a name or path given by its bytes.
wxString NameOfBytes(std::string_view bytes);
// The bytes of a name or path held as text; empty for text that no name
// gives (a lone surrogate outside U+DC80 to U+DCFF).
std::string BytesOfName(const wxString& name);

// True when the bytes are UTF-8 text.
bool IsUtf8(std::string_view bytes);

// The length of the UTF-8 character that `bytes` begins with; 0 when they
// begin with none.
size_t Utf8CharacterLength(std::string_view bytes);

// Stands for a NUL byte in a name shown, for the names of archive entries
// that hold one (no file's name does): shown as \x00.
constexpr wchar_t kNulStandIn = 0xDC00;

// A name as it is shown in windows and log lines: readable UTF-8 text in
// which each byte that is no UTF-8, each control character, and each
// backslash followed by an 'x' is written \xNN (two upper-case hexadecimal
// digits), so that no shown name stands for two names.
wxString ShownName(const wxString& name);
// The same for a text of several lines: its line breaks are kept.
wxString ShownText(const wxString& text);
// The text that ShownName or ShownText made `shown` of, each \xNN read
// back: a text once shown (a log line) is shown again from it, and never
// escaped twice.
wxString TextOfShown(const wxString& shown);

}  // namespace platform
