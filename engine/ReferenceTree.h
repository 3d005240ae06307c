#pragma once

// The files and folders of a differential or incremental backup's
// reference: the state its restore would rebuild, listed in the order a
// walk over the rebuilt folder gives (depth first, a folder's subfolders
// before its own files, names sorted).
//
// It is either a folder that holds the rebuilt state, or a chain of
// archives read in place: the full backup's entries with the change records
// of every later step applied in memory. Only a file that a later step
// patches is unpacked (into a scratch folder) and patched there; every other
// file is the entry of the archive that brought it, whose size and CRC-32
// the archive's directory records, and whose bytes are inflated on demand.
//
// Files are known by their index in the walk order; their names are held
// once, compactly (a reference may hold millions of files). Each file has
// the mode and modification time a restore gives it: an archive entry's (of
// the full backup or of the added file's copy), a patch record's for a
// patched file, the file's own for a file on disk.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <wx/string.h>

#include "engine/PathList.h"
#include "platform/ExactFileNames.h"
#include "platform/FileStamps.h"

class ChainArchive;
class Job;

// The mode and modification time of a file of the reference.
struct ReferenceStamp {
    platform::FileStamp stamp;   // a mode of 0: none recorded
    bool twoSecondTime = false;  // the time is that of a DOS date and time, exact to two seconds
};

class ReferenceTree {
public:
    // Called with an archive's index in the chain, its number of entries
    // and each entry read while the chain's archives are checked whole.
    using CheckProgress =
        std::function<void(size_t archive, size_t entry, size_t entries, const wxString& name)>;

    // The reference rebuilt in `folder`, walked without filters.
    static std::unique_ptr<ReferenceTree> OfFolder(const wxString& folder, const Job& job);

    // The state that `archives` (a full backup, then its differential or
    // incremental steps, oldest first) rebuild. Every archive is read whole
    // once, on `threads` threads. Null when anything would make a rebuild on
    // disk go otherwise than in memory or fail (a damaged entry or manifest,
    // a name it would refuse, a record that cannot be applied): the caller
    // then rebuilds on disk, which reports it. `scratch` is an empty folder
    // (ending with the separator) that holds the patched files.
    static std::unique_ptr<ReferenceTree> OfChain(const std::vector<wxString>& archives, const wxString& scratch,
                                                  unsigned threads, const CheckProgress& progress);

    ~ReferenceTree();
    ReferenceTree(const ReferenceTree&) = delete;
    ReferenceTree& operator=(const ReferenceTree&) = delete;

    // The files' paths below the reference's root (their bytes, native
    // separators), in the walk order; a file's index is its place here.
    const PathList& FileNames() const { return fileNames; }
    size_t FileCount() const { return files.size(); }
    wxString Relative(size_t file) const { return platform::NameOfBytes(fileNames[file]); }
    // The folders' paths, parents before their subfolders.
    const PathList& Folders() const { return folderNames; }
    // The mode and time a restore of the reference gives the folder (by
    // its index in Folders()): the chain's record of it, or the folder's
    // own on disk. False when the chain records none (a restore then makes
    // it with the default mode, at the time of the restore) or the folder
    // cannot be examined.
    bool FolderStamp(size_t folder, ReferenceStamp& stamp) const;

    // The file on disk that holds the file's bytes; empty for an archive
    // entry.
    wxString DiskPath(size_t file) const;
    // The size and CRC-32 recorded for a file read from an archive; false
    // for a file on disk, whose bytes must be read.
    bool Recorded(size_t file, uint64_t& size, uint32_t& crc) const;
    // Hands an archive entry's bytes to `sink` in order; false when they
    // cannot be read whole or `sink` refused them.
    bool Read(size_t file, const std::function<bool(const char*, size_t)>& sink);
    // A file on disk that holds the file's bytes: its own path, or a copy
    // unpacked into the scratch folder. Empty when it cannot be made; where
    // the copy could not be written, `writeError` (when given) receives the
    // system's reason (an errno value).
    wxString Materialise(size_t file, int* writeError = nullptr);
    // The folder that holds the copies; empty for a reference on disk.
    const wxString& ScratchFolder() const { return scratch; }
    // Drops a copy that Materialise made.
    void Release(size_t file, const wxString& path);
    // The mode and time a restore of the reference gives the file; false
    // when a file on disk cannot be read for them.
    bool Stamp(size_t file, ReferenceStamp& stamp) const;

private:
    // Where a file's bytes are: an archive's entry, a patched copy in the
    // scratch folder, or (neither) the file below `folder`.
    struct File {
        int archive = -1;
        unsigned copy = 0;  // "copy<n>" in the scratch folder; 0 for none
        size_t entry = 0;
        ReferenceStamp stamp;  // of a file read from the chain
    };

    ReferenceTree() = default;
    class ChainState;
    // Applies the change records of archives[index] to `state`.
    bool ApplyStep(ChainState& state, int index);
    wxString CopyPath(unsigned copy) const;
    // The file of an archive's entry, with the entry's stamp.
    File FileOfEntry(int archive, size_t entry) const;
    // Unpacks an archive entry into a new copy; 0 when it cannot be made.
    unsigned Unpack(const File& file, int* writeError = nullptr);

    PathList fileNames;
    std::vector<File> files;
    PathList folderNames;
    // By folder, of a reference read from a chain; a mode of 0 where the
    // chain records nothing.
    std::vector<ReferenceStamp> folderStamps;
    wxString folder;  // the rebuilt reference, when it is on disk
    std::vector<std::unique_ptr<ChainArchive>> archives;
    wxString scratch;
    unsigned copies = 0;
};
