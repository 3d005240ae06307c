#pragma once

// What the program flushed to disk, and what the flushed file or folder
// held at that moment (platform::DiskSyncWatch). A power cut keeps of a
// folder's names what its last flush saw, and of a file's bytes what its
// last flush saw: a test that cannot cut the power checks these instead.

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/AtomicFile.h"
#include "platform/FileEntries.h"
#include "platform/NativePath.h"

namespace quorvel::test {

class DiskFlushes {
public:
    struct Flush {
        size_t order = 0;  // of all flushes seen, from 0
        platform::EntryIdentity identity;
        // Of a folder: its entries by name (UTF-8), each with its size when
        // it is a regular file, -1 otherwise (a link is not followed).
        std::map<std::string, int64_t> entries;
        // Of a file: its size.
        int64_t size = -1;
    };

    DiskFlushes() : watch([this](const wxString& path, bool folder) { Seen(path, folder); }) {}

    // The flushes of the file or folder at `path`, in order.
    std::vector<Flush> Of(const wxString& path) const
    {
        platform::EntryIdentity identity;
        std::vector<Flush> found;
        if (!platform::IdentifyFolder(path, identity) && !platform::IdentifyFile(path, identity))
            return found;
        std::lock_guard<std::mutex> lock(mutex);
        for (const Flush& each : flushes) {
            if (each.identity == identity)
                found.push_back(each);
        }
        return found;
    }

    // The folder's entries as its last flush saw them: what a power cut now
    // would leave of its names. None when it was never flushed.
    std::optional<std::map<std::string, int64_t>> LastSeenIn(const wxString& folder) const
    {
        const std::vector<Flush> seen = Of(folder);
        if (seen.empty())
            return std::nullopt;
        return seen.back().entries;
    }

    // What a folder holds now, as a flush of it records it.
    static std::map<std::string, int64_t> EntriesOf(const wxString& folder)
    {
        std::map<std::string, int64_t> entries;
        const wxString base = folder.EndsWith("/") ? folder : folder + "/";
        for (const wxString& name : platform::ListFolder(base).names)
            entries[name.utf8_string()] = SizeOf(base + name);
        return entries;
    }

    static int64_t SizeOf(const wxString& path)
    {
        struct stat info {};
        if (::lstat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return -1;
        return static_cast<int64_t>(info.st_size);
    }

private:
    void Seen(const wxString& path, bool folder)
    {
        Flush flush;
        const bool known = folder ? platform::IdentifyFolder(path, flush.identity)
                                  : platform::IdentifyFile(path, flush.identity);
        if (!known)
            return;
        if (folder)
            flush.entries = EntriesOf(path);
        else
            flush.size = SizeOf(path);
        std::lock_guard<std::mutex> lock(mutex);
        flush.order = count++;
        flushes.push_back(flush);
    }

    mutable std::mutex mutex;
    std::vector<Flush> flushes;
    size_t count = 0;
    platform::DiskSyncWatch watch;
};

}  // namespace quorvel::test
