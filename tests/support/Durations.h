#pragma once

// How long an operation took depends on how busy the machine is: a test
// checks that a duration is there and has its shape, never its value.

#include <regex>
#include <string>

#include <wx/string.h>

namespace quorvel::test {

// A duration as the program writes it: hours (two digits or more, as it is
// not wrapped at a day), minutes and seconds.
inline const std::string kDurationPattern = "[0-9]{2,}:[0-9]{2}:[0-9]{2}";

// True when the whole text is a duration.
inline bool IsDuration(const wxString& text)
{
    return std::regex_match(text.utf8_string(), std::regex(kDurationPattern));
}

// The text with the duration after each "Time taken: " written as
// "hh:mm:ss", so that the rest of it can be compared whole.
inline wxString WithTimeTakenMasked(const wxString& text)
{
    const std::regex timeTaken("Time taken: " + kDurationPattern);
    return wxString::FromUTF8(std::regex_replace(text.utf8_string(), timeTaken, "Time taken: hh:mm:ss"));
}

}  // namespace quorvel::test
