#pragma once

// Archives whose directory costs a reader what it declares or what it
// holds, for the benches that put them among a job's backups.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "core/LittleEndian.h"

namespace hostile_archives {

inline std::string EndRecord(uint64_t entries, uint64_t directorySize, uint64_t directoryStart)
{
    std::string end;
    PutLittleEndian(end, 0x06054b50, 4);
    PutLittleEndian(end, 0, 4);
    PutLittleEndian(end, entries, 2);
    PutLittleEndian(end, entries, 2);
    PutLittleEndian(end, directorySize, 4);
    PutLittleEndian(end, directoryStart, 4);
    PutLittleEndian(end, 0, 2);
    return end;
}

}  // namespace hostile_archives

// A sparse file of 4 GiB and a little more, whose end record declares a
// directory of 0xfffffff0 bytes holding 0xffff entries: its length on disk
// is a few KB. False when it cannot be written.
inline bool WriteDeclaredDirectoryArchive(const std::filesystem::path& archive)
{
    constexpr uint64_t kLength = (uint64_t(1) << 32) + 4096;
    constexpr uint64_t kDeclared = 0xfffffff0;
    const std::string end = hostile_archives::EndRecord(0xffff, kDeclared, kLength - 22 - kDeclared);
    const int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::ftruncate(fd, static_cast<off_t>(kLength)) == 0 &&
                         ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(kLength - end.size())) ==
                             static_cast<ssize_t>(end.size());
    return ::close(fd) == 0 && written;
}

// An archive whose directory holds 2,000,000 records of small files that
// are not there (their local headers all said to lie at the archive's
// start), and no manifest: a directory of some 80 MB, with zip64 end
// records. False when it cannot be written.
inline bool WriteManyEntriesArchive(const std::filesystem::path& archive)
{
    constexpr uint64_t kCount = 2000000;
    std::ofstream out(archive, std::ios::binary);
    uint64_t directorySize = 0;
    std::string records;
    for (uint64_t i = 0; i < kCount; ++i) {
        const std::string name = "folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".txt";
        PutLittleEndian(records, 0x02014b50, 4);
        PutLittleEndian(records, (3 << 8) | 20, 2);  // made on Unix
        PutLittleEndian(records, 20, 2);
        PutLittleEndian(records, 0x0800, 2);  // UTF-8 names
        PutLittleEndian(records, 0, 2);       // stored
        PutLittleEndian(records, 0, 4);       // DOS date and time
        PutLittleEndian(records, 0, 4);       // the CRC-32 of nothing
        PutLittleEndian(records, 0, 4);
        PutLittleEndian(records, 0, 4);
        PutLittleEndian(records, name.size(), 2);
        PutLittleEndian(records, 0, 6);  // no extra field, no comment, disk 0
        PutLittleEndian(records, 0, 2);
        PutLittleEndian(records, 0100644u << 16, 4);
        PutLittleEndian(records, 0, 4);
        records += name;
        if (records.size() >= 1024 * 1024 || i + 1 == kCount) {
            out << records;
            directorySize += records.size();
            records.clear();
        }
    }
    std::string end;
    PutLittleEndian(end, 0x06064b50, 4);
    PutLittleEndian(end, 44, 8);
    PutLittleEndian(end, 45, 2);
    PutLittleEndian(end, 45, 2);
    PutLittleEndian(end, 0, 8);  // disks
    PutLittleEndian(end, kCount, 8);
    PutLittleEndian(end, kCount, 8);
    PutLittleEndian(end, directorySize, 8);
    PutLittleEndian(end, 0, 8);  // the directory's start
    PutLittleEndian(end, 0x07064b50, 4);
    PutLittleEndian(end, 0, 4);
    PutLittleEndian(end, directorySize, 8);
    PutLittleEndian(end, 1, 4);
    end += hostile_archives::EndRecord(0xffff, 0xffffffff, 0xffffffff);
    out << end;
    return static_cast<bool>(out.flush());
}
