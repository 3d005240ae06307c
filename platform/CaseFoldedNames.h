#pragma once

// The files of a restore whose names a drive that does not tell upper from
// lower case (FAT32, exFAT, a share of such a system) may take for one:
// two files of one folder whose names differ only in case. Such files are
// few; the restore writes them one at a time and checks each against the
// drive (platform/RestoredFolders.h) before it takes its name.
//
// Case is folded by simple Unicode lower-casing whatever the process's
// locale; a name that is no UTF-8 is folded in its ASCII letters only.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace platform {

class CaseFoldedNames {
public:
    // Notes the path of a file the restore writes (its bytes, relative,
    // the platform's separator between folders). Called before writing
    // starts, on one thread.
    void Add(std::string_view relative);

    // Whether any two paths noted differ only in the case of their file
    // names.
    bool Any() const { return !shared.empty(); }
    // Whether the path shares its folded form with another noted path
    // (rarely, one that only hashes alike). Safe on several threads once
    // no path is added any more.
    bool Shares(std::string_view relative) const;

    // The path with its file name's case folded (its folders kept as they
    // are): two paths that may name one file on such a drive fold alike.
    static std::string Folded(std::string_view relative);

private:
    std::unordered_map<size_t, size_t> firstPathOfFolded;  // hash of folded -> hash of the first path
    std::unordered_set<size_t> shared;                      // hashes of folded forms that several paths give
};

}  // namespace platform
