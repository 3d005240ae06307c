/*
 * Writes files with given bytes, modes and times, reads a folder back into a StampedTree keyed by
 * path relative to that folder, and compares two such trees. Each difference is reported as a
 * non-fatal gtest failure, so one comparison shows every difference.
 */
#include "support/StampedTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <wx/arrstr.h>
#include <wx/dir.h>
#include <wx/filefn.h>

#include "support/TempDirTest.h"

namespace quorvel::test {

void WriteStamped(const wxString& path, const std::string& content, unsigned mode, int64_t modified)
{
    // An existing file whose mode forbids writing is made writable first, so that WriteBytes can
    // replace it.
    if (wxFileExists(path))
        ::chmod(path.fn_str(), 0600);
    WriteBytes(path, content);
    // Both the access and the modification time are set to `modified`, with zero microseconds.
    const timeval times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    // Mode and times are set after the content, since writing the content afterwards would move
    // the modification time.
    EXPECT_EQ(::chmod(path.fn_str(), static_cast<mode_t>(mode)), 0) << path;
    EXPECT_EQ(::utimes(path.fn_str(), times), 0) << path;
}

StampedTree StampedTreeOf(const wxString& folder)
{
    StampedTree tree;
    wxArrayString files;
    // wxDIR_DIRS makes the listing descend into subfolders, hidden names are included, and links
    // are not followed; lstat below then reads a link itself.
    wxDir::GetAllFiles(folder, &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN | wxDIR_NO_FOLLOW);
    for (const wxString& path : files) {
        struct stat status {};
        EXPECT_EQ(::lstat(path.fn_str(), &status), 0) << path;
        // Mid cuts off the folder prefix, so the key keeps its leading separator: folder "/t/a"
        // and path "/t/a/x" give "/x".
        StampedFile& file = tree[path.Mid(folder.length())];
        file.content = ReadBytes(path);
        file.mode = status.st_mode & 07777;
        file.modified = status.st_mtim.tv_sec;
    }
    return tree;
}

StampedTree AsRestored(StampedTree tree)
{
    // Masking with 0777 drops the set-user-id, set-group-id and sticky bits; 04755 becomes 0755.
    for (auto& file : tree)
        file.second.mode &= 0777;
    return tree;
}

void ExpectSameStampedTree(const StampedTree& actual, const StampedTree& expected)
{
    for (const auto& file : expected) {
        const auto found = actual.find(file.first);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing: " << file.first;
            continue;
        }
        if (found->second.content != file.second.content)
            ADD_FAILURE() << "content differs: " << file.first;
        if (found->second.mode != file.second.mode)
            ADD_FAILURE() << "mode differs: " << file.first << std::oct << " (" << found->second.mode << ", expected "
                          << file.second.mode << ")";
        if (found->second.modified != file.second.modified)
            ADD_FAILURE() << "time differs: " << file.first << " (" << found->second.modified << ", expected "
                          << file.second.modified << ")";
    }
    // This pass finds names that are only in `actual`; the first pass reported names only in
    // `expected` and the differences between common ones.
    for (const auto& file : actual) {
        if (!expected.count(file.first))
            ADD_FAILURE() << "not expected: " << file.first;
    }
}

}  // namespace quorvel::test
