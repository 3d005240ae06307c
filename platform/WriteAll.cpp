/*
 * Writes a whole buffer through repeated write() calls, retrying interruptions.
 */
#include "platform/WriteAll.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // A zero return with bytes left would loop forever, so it ends the write as a failure.
            if (wrote == 0)
                errno = EIO;
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace platform
