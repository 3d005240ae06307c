/*
 * Records which relative paths collide once their file names are case-folded, keeping only hashes.
 * Add folds the last path component, remembers the hash of the first path seen for each folded
 * hash, and marks a folded hash as shared when a different path arrives with it. Shares then folds
 * the asked path the same way and looks it up among the shared hashes.
 */
#include "platform/CaseFoldedNames.h"

#include <clocale>
#include <cwctype>
#include <functional>

#include <locale.h>

#include "core/Paths.h"
#include "platform/ExactFileNames.h"

namespace platform {

namespace {

size_t HashOf(std::string_view bytes)
{
    return std::hash<std::string_view>()(bytes);
}

// The locale whose case mapping folds: the process's own may be "C", which
// maps ASCII letters only.
locale_t CaseMappingLocale()
{
    // Made once on first use; when the C.UTF-8 locale cannot be had this is null and Lower leaves
    // non-ASCII characters unchanged.
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

wchar_t Lower(wchar_t character)
{
    if (character < 0x80)
        return character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
    const locale_t locale = CaseMappingLocale();
    return locale ? static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(character), locale)) : character;
}

bool IsAscii(std::string_view bytes)
{
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) >= 0x80)
            return false;
    }
    return true;
}

std::string FoldedName(std::string_view name)
{
    // Names that are pure ASCII or not UTF-8 take the byte loop below, so "ReadMe.TXT" becomes
    // "readme.txt".
    if (!IsAscii(name) && IsUtf8(name)) {
        const wxString text = wxString::FromUTF8(name.data(), name.size());
        wxString folded;
        folded.reserve(text.length());
        for (const wxUniChar character : text)
            folded += wxUniChar(Lower(static_cast<wchar_t>(character.GetValue())));
        const wxScopedCharBuffer bytes = folded.utf8_str();
        return std::string(bytes.data(), bytes.length());
    }
    std::string folded(name);
    for (char& byte : folded) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return folded;
}

}  // namespace

std::string CaseFoldedNames::Folded(std::string_view relative)
{
    // Only the part after the last separator is folded: "Docs/A.txt" gives "Docs/a.txt"; with no
    // separator the whole string is folded.
    const size_t slash = relative.rfind(static_cast<char>(kPathSeparator));
    const size_t name = slash == std::string_view::npos ? 0 : slash + 1;
    return std::string(relative.substr(0, name)) + FoldedName(relative.substr(name));
}

void CaseFoldedNames::Add(std::string_view relative)
{
    const size_t folded = HashOf(Folded(relative));
    const size_t path = HashOf(relative);
    // Adding the same path twice finds an equal path hash and marks nothing; "a.txt" then "A.txt"
    // fold alike but hash apart, so their folded hash is marked shared.
    const auto [first, added] = firstPathOfFolded.emplace(folded, path);
    if (!added && first->second != path)
        shared.insert(folded);
}

bool CaseFoldedNames::Shares(std::string_view relative) const
{
    // With no shared hash at all, the fold is skipped.
    return !shared.empty() && shared.count(HashOf(Folded(relative))) > 0;
}

}  // namespace platform
