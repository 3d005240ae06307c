#pragma once

// Creating folders and files below a target folder without ever following a
// symbolic link that lies below it: every folder on the way is opened by
// name relative to the one above it, refusing links, so a link planted
// inside the target cannot lead a write somewhere else.

#include <string>
#include <vector>

#include <wx/string.h>

#include "platform/FileStamps.h"
#include "platform/SparseWriter.h"

namespace platform {

enum class ConfinedResult {
    Ok,
    LinkOnTheWay,  // a folder on the way is a symbolic link
    Failed,        // cannot be created or opened (a file in the way, no room...)
    NotAName,      // a part is not one plain name in the file system's encoding
};

// An open folder below a target folder, reached without following links.
class ConfinedFolder {
public:
    ConfinedFolder() = default;
    ~ConfinedFolder();
    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    // Opens `root` (the target folder itself, which must exist), then each
    // of `parts` in turn below it, creating the missing ones with `mode`.
    // `blocking` receives the part at which a link or failure stopped it,
    // `error` the system's reason (an errno value) of a failure, `firstMade`
    // the index of the first part this call created (every part after it
    // was missing too), or parts.size() when it created none. A `root` that
    // may be written into but not read (a drop box) is opened only to reach
    // and make what lies in it: as the folder opened (no `parts`), it takes
    // new files, but cannot be listed nor take a stamp.
    static ConfinedResult Open(const wxString& root, const std::vector<wxString>& parts, int mode,
                               ConfinedFolder& folder, wxString* blocking = nullptr, int* error = nullptr,
                               size_t* firstMade = nullptr);
    // The same without creating anything: a missing part fails (ENOENT).
    static ConfinedResult OpenExisting(const wxString& root, const std::vector<wxString>& parts,
                                       ConfinedFolder& folder, int* error = nullptr);

    bool IsOpen() const { return fd >= 0; }
    int Descriptor() const { return fd; }
    // Gives the open folder the permission bits and modification time of
    // `stamp`.
    bool SetStamp(const FileStamp& stamp) const;

private:
    void Close();

    int fd = -1;
};

// A new file in a confined folder: written under a temporary name (a hidden
// partial file, ".qv-partial-" and 12 letters or digits), then put in the
// place of `name` in one step by Commit (a file or a link standing there is
// replaced; a link is never written through). Dropped when not committed,
// leaving what stood at `name` untouched. A `name` that is not one plain
// name in the file system's encoding is never opened. Whole blocks of zero
// bytes are left as holes (platform/SparseWriter.h).
class ConfinedNewFile {
public:
    ConfinedNewFile(const ConfinedFolder& folder, const wxString& name);
    ~ConfinedNewFile();
    ConfinedNewFile(const ConfinedNewFile&) = delete;
    ConfinedNewFile& operator=(const ConfinedNewFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    // Appends the data.
    bool Write(const char* data, size_t size);
    // Appends `size` zero bytes, as holes where they fill whole blocks.
    bool WriteZeros(uint64_t size);
    // Writes the data at `offset` instead, for a file whose data come in
    // another order; each byte of the file is given once. Zero bytes are
    // left as holes where no call gives a block anything else.
    bool Place(uint64_t offset, const char* data, size_t size);
    // Places `size` zero bytes at `offset`: the file reaches their end.
    bool PlaceZeros(uint64_t offset, uint64_t size);
    // Gives the file the permission bits and modification time of `stamp`;
    // its data are complete then.
    bool SetStamp(const FileStamp& stamp);
    // Closes the file and gives it its name; false when that fails.
    bool Commit();
    // The system's reason (an errno value) of the first step that failed;
    // 0 while none did. EISDIR: a folder stands at the name.
    int Error() const { return error; }

private:
    bool Failed();
    bool FinishData();

    int folderFd;
    int error = 0;
    std::string name;
    std::string temporaryName;
    int fd = -1;
    SparseWriter data{-1};
};

// Removes from the folder `parts` below `root` the hidden partial files that
// new files cut off before their Commit (the program killed) left there:
// regular files named exactly as ConfinedNewFile names them. The folder is
// reached without following links below `root` and never made; nothing else
// is touched. Call it before writing into the folder starts: it cannot tell
// another writer's file in progress from one cut off.
void RemovePartialFiles(const wxString& root, const std::vector<wxString>& parts);

// The parts of a relative path written with the platform's separator
// (empty parts and "." dropped).
std::vector<wxString> PathParts(const wxString& relative);

}  // namespace platform
