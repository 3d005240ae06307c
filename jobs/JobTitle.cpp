#include "jobs/JobTitle.h"

#include <locale.h>
#include <wctype.h>

#include "core/Paths.h"
#include "core/XmlFile.h"

namespace {

const char* const kTitleEmptyText = "Please provide a title for the job.";
const char* const kTitleDotsText = "A job title can't be \".\" or \"..\".";
const char* const kTitleControlCharacterText =
    "A job title can't contain a tab, a line break or another control character.";
const char* const kTitleForbiddenCharactersText = "A job title can't contain these characters: /\\:?*\"<>| .";
const char* const kTitleNotTextFormat = "A job title can't contain the character U+%04X.";
const char* const kTitleTakenText = "The job title you have entered already belongs to another job.";
const char* const kTitleTakenIgnoringCaseFormat =
    "The job title you have entered already belongs to another job as \"%s\": on some drives titles that differ "
    "only in case share one folder.";

bool IsControlCharacter(wxUniChar c)
{
    const wxUint32 code = c.GetValue();
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F);
}

bool IsForbiddenCharacter(wxUniChar c)
{
    return c == '/' || c == '\\' || c == kPathSeparator || HasInvalidFileNameChars(wxString(c));
}

// Why the character cannot stand in a title; empty when it can.
wxString CharacterProblem(wxUniChar c)
{
    if (IsControlCharacter(c))
        return kTitleControlCharacterText;
    if (IsForbiddenCharacter(c))
        return kTitleForbiddenCharactersText;
    // The job file holds the title as XML text.
    if (!IsXmlText(wxString(c)))
        return wxString::Format(kTitleNotTextFormat, static_cast<unsigned>(c.GetValue()));
    return wxString();
}

// Unicode's case mappings, whatever locale the program runs in: those of
// the C.UTF-8 locale. The process's own (that of wxString::Lower and
// CmpNoCase) maps only ASCII in the C locale and maps 'I' to a dotless 'ı'
// in a Turkish one. Null when that locale is missing.
locale_t UnicodeCaseLocale()
{
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return made ? made : ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
    }();
    return locale;
}

// One case for every form of the character: its upper case, lowered, so
// that "σ", "ς" and "Σ" fold alike, and so do "k", "K" and the Kelvin sign.
wxUint32 CaseFolded(wxUint32 code)
{
    const locale_t locale = UnicodeCaseLocale();
    if (!locale)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    return static_cast<wxUint32>(::towlower_l(::towupper_l(static_cast<wint_t>(code), locale), locale));
}

}  // namespace

const char* const kJobTitleTooLongText =
    "A job title can't be longer than 214 bytes (a character outside plain ASCII takes 2 to 4).";

bool IsJobTitleTooLong(const wxString& title)
{
    return title.utf8_str().length() > kLongestJobTitleBytes;
}

bool IsValidJobTitle(const wxString& title)
{
    return JobTitleProblem(title).empty();
}

wxString JobTitleProblem(const wxString& title)
{
    if (title.empty())
        return kTitleEmptyText;
    if (IsJobTitleTooLong(title))
        return kJobTitleTooLongText;
    if (title == "." || title == "..")
        return kTitleDotsText;
    for (wxUniChar c : title) {
        const wxString problem = CharacterProblem(c);
        if (!problem.empty())
            return problem;
    }
    return wxString();
}

bool AreJobTitlesAlike(const wxString& first, const wxString& second)
{
    if (first.length() != second.length())
        return false;
    for (auto a = first.begin(), b = second.begin(); a != first.end(); ++a, ++b) {
        if (*a != *b && CaseFolded((*a).GetValue()) != CaseFolded((*b).GetValue()))
            return false;
    }
    return true;
}

bool JobTitleClashes(const wxString& title, const wxString& ownTitle, const wxString& otherTitle)
{
    if (!ownTitle.empty() && title == ownTitle)
        return title == otherTitle;
    return AreJobTitlesAlike(title, otherTitle);
}

wxString JobTitleTakenText(const wxString& title, const wxString& otherTitle)
{
    if (title == otherTitle)
        return kTitleTakenText;
    return wxString::Format(kTitleTakenIgnoringCaseFormat, otherTitle);
}
