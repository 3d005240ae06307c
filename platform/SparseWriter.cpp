#include "platform/SparseWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/WriteAll.h"

namespace platform {

namespace {

bool IsZero(const char* data, size_t size)
{
    return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0);
}

}  // namespace

bool SparseWriter::WriteAt(const char* data, size_t size, uint64_t offset)
{
    // The descriptor stands at the end of the last bytes written: only a
    // hole, or data placed elsewhere, moves it on.
    if (offset != writtenEnd && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0)
        return false;
    if (!WriteAll(fd, data, size))
        return false;
    writtenEnd = offset + size;
    return true;
}

bool SparseWriter::WriteBlocks(const char* data, size_t size)
{
    while (size > 0) {
        const bool zero = IsZero(data, kBlock);
        size_t run = kBlock;
        while (run < size && IsZero(data + run, kBlock) == zero)
            run += kBlock;
        if (!zero && !WriteAt(data, run, blocksEnd))
            return false;
        blocksEnd += run;
        data += run;
        size -= run;
    }
    return true;
}

bool SparseWriter::Failed()
{
    failure = errno != 0 ? errno : EIO;
    return false;
}

bool SparseWriter::StillSound() const
{
    if (failure != 0)
        errno = failure;
    return failure == 0;
}

bool SparseWriter::Writable() const
{
    if (!StillSound())
        return false;
    if (finished)
        errno = EINVAL;
    return !finished;
}

bool SparseWriter::Write(const char* data, size_t size)
{
    if (!Writable())
        return false;
    if (!partial.empty()) {
        const size_t taken = std::min(size, kBlock - partial.size());
        partial.insert(partial.end(), data, data + taken);
        data += taken;
        size -= taken;
        if (partial.size() < kBlock)
            return true;
        if (!WriteBlocks(partial.data(), kBlock))
            return Failed();
        partial.clear();
    }
    const size_t whole = size - size % kBlock;
    if (!WriteBlocks(data, whole))
        return Failed();
    partial.assign(data + whole, data + size);
    return true;
}

bool SparseWriter::WriteZeros(uint64_t size)
{
    static const char zeros[kBlock] = {};
    // The bytes up to the next block's start, and those after the last
    // whole block, as any data; the whole blocks between as holes.
    const uint64_t head = partial.empty() ? 0 : std::min<uint64_t>(size, kBlock - partial.size());
    if (!Write(zeros, static_cast<size_t>(head)))
        return false;
    size -= head;
    const uint64_t whole = partial.empty() ? size - size % kBlock : 0;
    blocksEnd += whole;
    return Write(zeros, static_cast<size_t>(size - whole));
}

bool SparseWriter::Place(uint64_t offset, const char* data, size_t size)
{
    if (!Writable())
        return false;
    // The data are cut where the file's blocks begin; each run of parts
    // that hold more than zeros is written in one call.
    size_t run = 0;  // where the run of parts to write begins
    for (size_t at = 0; at < size;) {
        const size_t part = static_cast<size_t>(std::min<uint64_t>(size - at, kBlock - (offset + at) % kBlock));
        const bool zero = IsZero(data + at, part);
        if (zero && at > run && !WriteAt(data + run, at - run, offset + run))
            return Failed();
        at += part;
        if (zero)
            run = at;
    }
    if (size > run && !WriteAt(data + run, size - run, offset + run))
        return Failed();
    placedEnd = std::max(placedEnd, offset + size);
    return true;
}

bool SparseWriter::PlaceZeros(uint64_t offset, uint64_t size)
{
    if (!Writable())
        return false;
    placedEnd = std::max(placedEnd, offset + size);
    return true;
}

bool SparseWriter::Finish()
{
    if (!StillSound())
        return false;
    if (finished)
        return true;
    const uint64_t length = Length();
    if (!IsZero(partial.data(), partial.size()) && !WriteAt(partial.data(), partial.size(), blocksEnd))
        return Failed();
    // A file that ends in a hole gets its length here.
    while (writtenEnd < length && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
        if (errno != EINTR)
            return Failed();
    }
    finished = true;
    return true;
}

}  // namespace platform
