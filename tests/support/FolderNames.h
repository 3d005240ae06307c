#pragma once

#include <set>
#include <string>

#include <wx/string.h>

#include "platform/ExactFileNames.h"
#include "platform/FileEntries.h"

namespace quorvel::test {

// The names in a folder as bytes, without "." and ".."; none for a folder
// that cannot be read.
inline std::set<std::string> NamesIn(const std::string& folder)
{
    const platform::FolderListing listing = platform::ListFolder(platform::NameOfBytes(folder));
    std::set<std::string> names;
    for (const wxString& name : listing.names)
        names.insert(platform::BytesOfName(name));
    return names;
}

}  // namespace quorvel::test
