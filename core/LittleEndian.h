#pragma once

// Numbers in the little-endian byte order of zip records.

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the `length` lowest bytes of `value` to `bytes`, lowest first.
inline void PutLittleEndian(std::string& bytes, uint64_t value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The number held in the `length` bytes at `at` of `bytes`, lowest first.
inline uint64_t ReadLittleEndian(const unsigned char* bytes, int length)
{
    uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

inline uint64_t ReadLittleEndian(const std::string& bytes, size_t at, int length)
{
    return ReadLittleEndian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, length);
}
