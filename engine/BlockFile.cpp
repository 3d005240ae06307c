/*
 * Wraps a POSIX descriptor opened in one of three modes, closing it again at once unless it is a
 * regular file, and keeps the file's length beside it. ReadAt and WriteAt loop over pread and
 * pwrite until the whole range is done, retrying on EINTR and taking a zero-byte transfer as
 * failure. WriteAt and SetLength keep the recorded length current, and ReadWhole reads up to that
 * length. Close may be called more than once, and the destructor calls it.
 */
#include "engine/BlockFile.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What ReadWhole hands on at a time.
constexpr size_t kWholeReadPiece = 1 << 20;

}  // namespace

BlockFile::BlockFile(const wxString& path, Mode mode)
{
    const wxScopedCharBuffer native = path.fn_str();
    // An empty path or one that cannot be converted leaves fd at -1, so IsOpen is false.
    if (path.empty() || !native)
        return;
    // O_NONBLOCK makes open return at once on a FIFO instead of waiting for a writer; the fstat
    // check below then rejects it.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWriteNoLinks:
        flags |= O_RDWR | O_NOFOLLOW;
        break;
    case Mode::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
        break;
    }
    // The 0600 mode is used only with O_CREAT, that is, in CreateNew.
    fd = ::open(native, flags, 0600);
    struct stat info {};
    // fstat on the descriptor checks the very object that was opened, not whatever is at the path
    // now.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    if (fd >= 0)
        length = static_cast<uint64_t>(info.st_size);
}

BlockFile::~BlockFile()
{
    Close();
}

bool BlockFile::ReadWhole(const std::function<bool(const char* data, size_t size)>& sink)
{
    std::vector<char> buffer(kWholeReadPiece);
    // Reads up to the length recorded at open, not the current size. Example: 2.5 MiB is read as 1
    // MiB, 1 MiB, then 0.5 MiB.
    for (uint64_t done = 0; done < length;) {
        const size_t k = static_cast<size_t>(std::min<uint64_t>(buffer.size(), length - done));
        if (!ReadAt(done, buffer.data(), k) || !sink(buffer.data(), k))
            return false;
        done += k;
    }
    return true;
}

bool BlockFile::ReadAt(uint64_t offset, void* buffer, size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended before `size` bytes were read.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return fd >= 0;
}

bool BlockFile::WriteAt(uint64_t offset, const void* buffer, size_t size)
{
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (fd >= 0 && done < size) {
        const ssize_t wrote = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    // The recorded length only grows here; only SetLength shrinks it.
    if (fd >= 0 && offset + size > length)
        length = offset + size;
    return fd >= 0;
}

bool BlockFile::SetLength(uint64_t size)
{
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return false;
    length = size;
    return true;
}

bool BlockFile::Close()
{
    if (fd < 0)
        return true;
    const int result = ::close(fd);
    // fd is reset even when close fails, so a second Close returns true and never closes a reused
    // descriptor number.
    fd = -1;
    return result == 0;
}
