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
// no control character and none of the characters that
// HasInvalidFileNameChars refuses.
bool IsValidJobTitle(const wxString& title);
