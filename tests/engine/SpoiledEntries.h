#pragma once

// Finding a backup archive's entries by what they hold, and damaging one in
// place: the archive stays a whole zip file, but the entry's data no longer
// read back as written.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/string.h>

#include "core/ZipNames.h"
#include "support/TempDirTest.h"

namespace quorvel::test::changes {

// The name of the archive's only entry that `matches`.
inline std::string EntryNamed(const wxString& archive, const std::function<bool(const std::string&)>& matches)
{
    std::vector<ZipDirectoryEntry> directory;
    EXPECT_TRUE(ReadZipDirectory(archive, directory));
    std::vector<std::string> found;
    for (const ZipDirectoryEntry& entry : directory) {
        if (matches(entry.name))
            found.push_back(entry.name);
    }
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? std::string() : found.front();
}

inline bool IsPatchInformation(const std::string& name)
{
    return name.rfind(".patchdata/", 0) == 0 && name.size() > 7 && name.substr(name.size() - 7) == ".qvpinf";
}

inline bool IsPatchData(const std::string& name)
{
    return name.rfind(".patchdata/", 0) == 0 && !IsPatchInformation(name) && name.back() != '/';
}

// Spoils the stored data of the entry `name`: a byte in their middle, or,
// `fromTheStart`, their first bytes (up to 16) all set, so that not even
// their beginning reads back.
inline void SpoilEntry(const wxString& archive, const std::string& name, bool fromTheStart = false)
{
    // The local header's size before the name and extra field that follow it.
    constexpr uint64_t kLocalHeaderSize = 30;
    const auto littleEndian16 = [](const std::string& bytes, uint64_t at) {
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    std::vector<ZipDirectoryEntry> directory;
    ASSERT_TRUE(ReadZipDirectory(archive, directory));
    const auto entry = std::find_if(directory.begin(), directory.end(),
                                    [&](const ZipDirectoryEntry& each) { return each.name == name; });
    ASSERT_NE(entry, directory.end()) << name;
    ASSERT_GT(entry->compressedSize, 0u) << name;
    std::string bytes = ReadBytes(archive);
    const uint64_t header = entry->localHeader;
    const uint64_t data =
        header + kLocalHeaderSize + littleEndian16(bytes, header + 26) + littleEndian16(bytes, header + 28);
    if (fromTheStart)
        bytes.replace(data, std::min<uint64_t>(entry->compressedSize, 16), std::min<uint64_t>(entry->compressedSize, 16),
                      '\xff');
    else
        bytes[data + entry->compressedSize / 2] ^= 0x5a;
    WriteBytes(archive, bytes);
}

}  // namespace quorvel::test::changes
