#pragma once

// A file's permission bits and modification time: what archives record of
// each file beside its bytes, and what restores set back on the files they
// write.

#include <cstdint>

#include <sys/stat.h>

#include <wx/string.h>

namespace platform {

// The permission bits a restore sets: no set-id or sticky bit.
constexpr uint32_t kRestoredModeBits = 0777;

struct FileStamp {
    uint32_t mode = 0;     // the file's mode bits as stat gives them (type included); 0: not known
    int64_t modified = 0;  // modification time, seconds since 1970 (UTC)
};

// The stamp in a file's status as stat gives it.
FileStamp StampOfStatus(const struct stat& status);
// The stamp of an open file.
bool StampOfDescriptor(int fd, FileStamp& stamp);
// The stamp of a file; a link to a file gives its target's.
bool StampOf(const wxString& path, FileStamp& stamp);

// Sets the permission bits (set-id and sticky bits are never set; a mode
// not known leaves the file's own) and the modification time (also as the
// access time) on an open file.
bool ApplyStampToDescriptor(int fd, const FileStamp& stamp);
// The same on a file by its path; a link at the path is never followed.
bool ApplyStamp(const wxString& path, const FileStamp& stamp);

// Gives `to` the permission bits and modification time of `from`.
bool CopyStamp(const wxString& from, const wxString& to);

// The mode a new folder takes by default: 0777 less the process's umask.
uint32_t DefaultFolderMode();

// Lets the file's owner read and write the file (a link at the path is
// never followed), whatever mode it had; for a file to be rebuilt in place
// before it takes its final stamp.
bool AllowOwnerReadWrite(const wxString& path);

}  // namespace platform
