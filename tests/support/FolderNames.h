#pragma once

#include <set>
#include <string>

#include <dirent.h>

namespace quorvel::test {

// The names in a folder, without "." and ".."; none for a folder that
// cannot be read.
inline std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(listing);
    }
    return names;
}

}  // namespace quorvel::test
