#pragma once

// Trees of files with their bytes, permission bits and modification times,
// as the round trips of backups and restores compare them.

#include <cstdint>
#include <map>
#include <string>

#include <wx/string.h>

namespace quorvel::test {

struct StampedFile {
    std::string content;
    unsigned mode = 0;     // the permission bits, set-id and sticky bits included
    int64_t modified = 0;  // seconds since 1970
};

// Relative name ('/' between folders) -> file.
using StampedTree = std::map<wxString, StampedFile>;

// Writes the file (replacing one whose mode forbids writing) and gives it
// the mode and modification time.
void WriteStamped(const wxString& path, const std::string& content, unsigned mode, int64_t modified);

// Every file below `folder`, links not followed.
StampedTree StampedTreeOf(const wxString& folder);

// The tree as a restore gives it back: without set-id and sticky bits.
StampedTree AsRestored(StampedTree tree);

// Compares two trees by name, content, mode and time, naming what differs.
void ExpectSameStampedTree(const StampedTree& actual, const StampedTree& expected);

}  // namespace quorvel::test
