#pragma once

// Flushing to disk, once at its end, everything a restore wrote below a
// folder: the files' data, their names and the folders' entries. Each file
// system written on is flushed whole (syncfs), not each file: a restore of
// many files stays as fast as writing them, and one flush covers them all.
// A folder below the restore's folder may be where another file system is
// mounted: the folders written into are noted, and each file system met is
// flushed too.
//
// A flush tells of the failures to write back to disk since the file
// system was first met, so the restore's folder is met (the object made)
// before anything is written into it. A file system is met through an open
// folder on it: the one written into or, for one that may be written into
// but not read, the nearest readable folder above it on the same file
// system. One that cannot be met so (no descriptor left, no readable folder)
// cannot be flushed: the flush says so, with the system's reason, and the
// restore fails.
//
// What a flush may fail with, and what it means:
// - EINVAL, ENOSYS, EOPNOTSUPP: the file system cannot flush (a network
//   share that does not take the request; most such file systems flush
//   nothing and say nothing). What was written is as safe as that file
//   system keeps it, which is no failure.
// - Anything else says that writing back failed: EIO (the disk failed a
//   write), ENOSPC, EDQUOT (a file system that finds room only as it writes
//   back, as a network share or a thin disk does, found none), EROFS (the
//   file system stopped writing after such a failure), or what else the
//   server of a network share answered. What was written may not be on the
//   disk: the restore fails.

#include <mutex>
#include <vector>

#include <sys/types.h>

#include <wx/string.h>

namespace platform {

class FileSystemFlush {
public:
    // Meets the file system of `folder` (the restore's folder, which must
    // exist), before anything is written into it.
    explicit FileSystemFlush(const wxString& folder);
    ~FileSystemFlush();
    FileSystemFlush(const FileSystemFlush&) = delete;
    FileSystemFlush& operator=(const FileSystemFlush&) = delete;

    // Notes the file system of the open folder `folderFd`, `relative` below
    // the restore's folder, before anything is written into it. Any thread.
    void Note(int folderFd, const wxString& relative);

    // A file system whose flush says that what was written on it may not be
    // on the disk, or that could not be met to be flushed: the folder where
    // the restore met it, and the system's reason (an errno value).
    struct NotFlushed {
        wxString folder;
        int error = 0;
    };
    // Flushes each file system met, that of the restore's folder first; the
    // ones that may have lost what was written.
    std::vector<NotFlushed> Flush() const;

private:
    struct Met {
        dev_t device = 0;
        // -1 when the file system could not be met: `error` says why.
        int fd = -1;
        wxString folder;
        int error = 0;
    };

    wxString root;
    Met rootSystem;
    mutable std::mutex mutex;
    std::vector<Met> others;
};

}  // namespace platform
