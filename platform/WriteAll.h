#pragma once

#include <cstddef>

namespace platform {

// Writes all `size` bytes to the descriptor, going on after a partial write
// or an interruption. On failure errno says why (EIO where the system wrote
// nothing without an error).
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace platform
