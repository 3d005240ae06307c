#pragma once

#include <cstddef>

#include <wx/string.h>

// The longest title, in bytes of UTF-8. The longest name made from a title
// is that of a backup's temporary archive, 41 bytes longer, and a file name
// holds at most 255 bytes.
constexpr std::size_t kLongestJobTitleBytes = 214;

// What the user is told of a title longer than that.
extern const char* const kJobTitleTooLongText;

// True when the title takes more than kLongestJobTitleBytes bytes of UTF-8.
bool IsJobTitleTooLong(const wxString& title);

// True when the text can be a job's title. A title names the job's file and
// its folders, so it must be usable as one file name: not empty, not "." or
// "..", not too long (IsJobTitleTooLong), no path separator ('/' or '\\'),
// no control character, none of the characters that
// HasInvalidFileNameChars refuses and nothing a job file cannot hold
// (IsXmlText).
bool IsValidJobTitle(const wxString& title);

// Why the text cannot be a job's title, as the user is told it: the first
// rule of IsValidJobTitle that it breaks, naming what was refused; empty
// when it can be one.
wxString JobTitleProblem(const wxString& title);

// True when the two titles name one folder on a drive or share that
// ignores case (vfat, exFAT, most network shares): equal character by
// character once each character is case-folded. The folding is Unicode's
// simple one (upper case, then lower case), the same whatever the locale
// the program runs in.
bool AreJobTitlesAlike(const wxString& first, const wxString& second);

// True when a job titled `ownTitle` (empty for a new job) may not take
// `title` because another job bears `otherTitle`: the two are alike. A job
// that keeps its own title, unchanged, clashes only with an equal one, so
// that two jobs stored before titles had to differ in more than case keep
// theirs.
bool JobTitleClashes(const wxString& title, const wxString& ownTitle, const wxString& otherTitle);

// What the user is told when `title` is refused for the title of another
// job, `otherTitle` (JobTitleClashes).
wxString JobTitleTakenText(const wxString& title, const wxString& otherTitle);
