#pragma once

// One archive of a backup chain, read in place: its entries with the size
// and CRC-32 its directory records, and each entry's bytes inflated on
// demand, without unpacking the archive into a folder.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "engine/PathList.h"
#include "platform/ExactFileNames.h"
#include "platform/FileStamps.h"

// True for a relative name that unpacking places below its folder exactly
// as written (no empty, "." or ".." part), that the file system takes and
// that a walk over the folder finds again.
bool IsPlainRelativeName(const wxString& name);

class ChainArchive {
public:
    // An entry; its name is Name() of its index.
    struct Entry {
        bool isFolder = false;
        bool plain = true;  // false for a name an unpacking would refuse or could not write; then
                            // the name only shows it (a name holding a NUL is shown with \x00)
        uint64_t size = 0;
        uint32_t crc = 0;
        platform::FileStamp stamp;   // the mode (0: none recorded) and time it records for its file
        bool twoSecondTime = false;  // no time field: the time is its DOS time, to two seconds
        uint64_t directoryPosition = 0;  // where minizip finds the entry again
        uint64_t entryNumber = 0;
    };

    // Reads the archive's directory.
    explicit ChainArchive(const wxString& path);
    ~ChainArchive();
    ChainArchive(const ChainArchive&) = delete;
    ChainArchive& operator=(const ChainArchive&) = delete;

    // True when the directory was read whole.
    bool IsOk() const { return ok; }
    const wxString& Path() const { return path; }
    const std::vector<Entry>& Entries() const { return entries; }
    // An entry's name as unpacking would place it (its bytes, native
    // separators, no empty or "." parts).
    std::string_view Name(size_t index) const { return names[index]; }
    wxString NameText(size_t index) const { return platform::NameOfBytes(names[index]); }

    // Hands the entry's bytes to `sink` in order, in pieces; false when the
    // data cannot be read whole or do not match the recorded CRC-32, or
    // when `sink` returns false.
    bool Read(size_t index, const std::function<bool(const char* data, size_t size)>& sink);
    // Writes the entry's bytes into a new file at `target`; a partial file
    // is removed. Where the new file could not be made or written,
    // `writeError` (when given) receives the system's reason (an errno
    // value); it is left alone where the entry could not be read.
    bool ExtractTo(size_t index, const wxString& target, int* writeError = nullptr);

    // Reads every entry whole, on up to `threads` threads, each with its
    // own handle; `progress` is called on the calling thread with the index
    // of each entry read, in order. False as soon as an entry is damaged.
    // A thread interruption point between entries: the helpers stop before
    // the interruption leaves.
    bool VerifyAll(unsigned threads, const std::function<void(size_t index)>& progress);

private:
    wxString path;
    bool ok = false;
    std::vector<Entry> entries;
    PathList names;  // by entry
    void* handle = nullptr;  // opened on first read
    std::vector<char> buffer;
};
