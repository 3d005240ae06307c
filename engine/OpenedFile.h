#pragma once

// A file read from its start up to the length it had when it was opened.
// Bytes added after the opening wait for the next time the file is read, so
// that a backup never chases a file that grows while it is read (its own
// archive among them); a file that shrank meanwhile ends where it now ends.
// Only a regular file opens (a link to one is followed), and opening never
// blocks on a FIFO put in the place of a file.
//
// The archive of a full backup and every checksum of a source file read it
// through this. A differential or incremental backup copies an added file,
// makes a changed file's patch and compares bytes through BlockFile
// (engine/BlockFile.h), which also reads no further than the length when
// opened but takes a file that shrank meanwhile as unreadable.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <sys/types.h>

#include "platform/FileStamps.h"

class OpenedFile {
public:
    // `path` in the file system's encoding.
    explicit OpenedFile(const std::string& path);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // The file's length when it was opened.
    uint64_t Length() const { return length; }
    // What is left to read of that length.
    uint64_t Left() const { return length - position; }
    // The file's mode and modification time when it was opened.
    const platform::FileStamp& Stamp() const { return stamp; }

    // Reads the next bytes into `buffer`, `size` of them unless the opened
    // length, or the file itself, ends first: then fewer, 0 at the end.
    // -1 on a read error.
    ssize_t Read(void* buffer, size_t size);

    // Called with the path of every file opened, once its length is taken
    // and before any of it is read; the program has none. A test puts one
    // in (an empty one takes it out) to change a file at exactly that
    // moment. Any thread.
    using OpenedHook = std::function<void(const std::string& path)>;
    static void SetOpenedHook(OpenedHook hook);

private:
    int fd = -1;
    uint64_t length = 0;
    uint64_t position = 0;
    platform::FileStamp stamp;
};
