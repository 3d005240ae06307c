#pragma once

// Files read and written in blocks by the change detection and the patch
// applier: opened by descriptor, regular files only (a FIFO put in the
// place of a file never blocks the reader), every read and write carried
// out whole or reported as failed.

#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/string.h>

class BlockFile {
public:
    enum class Mode {
        Read,              // an existing file; a link to a regular file is followed
        ReadWriteNoLinks,  // an existing file, never through a link
        CreateNew,         // a new file; fails when anything is at the path
    };

    BlockFile(const wxString& path, Mode mode);
    ~BlockFile();
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // The open file's descriptor (-1 when it is not open), for its stamp.
    int Descriptor() const { return fd; }
    // The file's length when it was opened (kept up to date by SetLength).
    uint64_t Length() const { return length; }

    // Reads exactly `size` bytes at `offset`; false on an error or when the
    // file ends first.
    bool ReadAt(uint64_t offset, void* buffer, size_t size);
    // Writes `size` bytes at `offset`; false on an error.
    bool WriteAt(uint64_t offset, const void* buffer, size_t size);
    // Cuts or extends (with zero bytes) the file in place.
    bool SetLength(uint64_t size);
    // Closes the file; false when the last writes could not be made.
    bool Close();

    // Hands the whole file, from its start, to `sink` in pieces of a
    // bounded size, in order; false when a read failed or `sink` returned
    // false.
    bool ReadWhole(const std::function<bool(const char* data, size_t size)>& sink);

private:
    int fd = -1;
    uint64_t length = 0;
};
