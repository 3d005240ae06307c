#pragma once

// A path in the file system's own encoding, for the system calls.
//
// wxString::fn_str() keeps its conversion inside the string object, so two
// threads converting one shared string at once race on that buffer (and
// lose one of them). This conversion writes nothing into the string and may
// be used on a string that other threads read too.

#include <string>

#include <wx/strconv.h>
#include <wx/string.h>

inline std::string NativePath(const wxString& path)
{
    const wxCharBuffer native = wxConvFileName->cWC2MB(path.wc_str());
    return native ? std::string(native.data(), native.length()) : std::string();
}
